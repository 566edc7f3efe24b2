#pragma once
// A host for running on this machine without the real host application.
// - CheckToken accepts the tokens this host issued (issueToken).
// - GetFunNum / EachFunctionNum keep one recognition count in memory,
//   starting from the setting LOCAL_OCR_COUNT; EachFunctionNum takes one off
//   under a lock and never goes below 0. Other kinds or unknown tokens are
//   answered with False, which the pages show as 0.
// - GetFunctionToken gives the service token of the setting
//   LOCAL_SERVICE_TOKEN to a known token, else the empty text.
// - FunctionLog appends each record as one JSON line to the file of the
//   setting LOCAL_USAGE_LOG, with the token masked.
// No token is ever printed or written in the clear.
#include "functionobject.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <mutex>

namespace plinth {

class LocalHost : public HostServices {
public:
    LocalHost();  // from the settings
    LocalHost(int64_t count, const QString& serviceToken, const QString& usageLog);

    // A new random sign-in token that CheckToken accepts from now on.
    Token issueToken();
    int64_t remaining() const;
    QString usageLog() const { return usageLog_; }

    HostAnswer CheckToken(const Token& token) override;
    HostAnswer GetFunNum(const QString& kind, const Token& token) override;
    QString GetFunctionToken(const Token& token, int number) override;
    HostAnswer EachFunctionNum(const QString& kind, const Token& token) override;
    void FunctionLog(const UsageRecord& record) override;

private:
    bool known(const Token& token) const;  // caller holds lock_

    mutable std::mutex lock_;
    QSet<QString> issued_;
    int64_t count_;
    QString serviceToken_;
    QString usageLog_;
    std::mutex fileLock_;
};

}  // namespace plinth
