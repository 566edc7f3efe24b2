/*
 * Answers token, count and usage requests from memory and one local log file. Apart from
 * FunctionLog, the requests are refused unless issueToken has handed out the token before. The
 * issued tokens and the count share lock_, while log appends use fileLock_, so a slow disk does
 * not hold up token checks.
 */
#include "localhost.h"

#include "failure.h"
#include "jsontext.h"
#include "settings.h"
#include "textfile.h"
#include "timetext.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace plinth {

LocalHost::LocalHost()
    : LocalHost(settings::localOcrCount(), settings::localServiceToken(), settings::localUsageLog()) {}

LocalHost::LocalHost(int64_t count, const QString& serviceToken, const QString& usageLog)
    : count_(count), serviceToken_(serviceToken), usageLog_(usageLog) {}

Token LocalHost::issueToken() {
    const QString t = QUuid::createUuid().toString(QUuid::Id128) + QUuid::createUuid().toString(QUuid::Id128);
    std::lock_guard<std::mutex> g(lock_);
    issued_.insert(t);
    return Token(t);
}

int64_t LocalHost::remaining() const {
    std::lock_guard<std::mutex> g(lock_);
    return count_;
}

// Takes no lock itself, because std::mutex is not recursive and the callers already hold it.
bool LocalHost::known(const Token& token) const { return token.isText() && issued_.contains(token.text()); }

HostAnswer LocalHost::CheckToken(const Token& token) {
    std::lock_guard<std::mutex> g(lock_);
    return HostAnswer::fromBool(known(token));
}

HostAnswer LocalHost::GetFunNum(const QString& kind, const Token& token) {
    std::lock_guard<std::mutex> g(lock_);
    // A refusal is False, not the number 0, so it differs from a count that is used up.
    if (kind != QLatin1String("OCR") || !known(token))
        return HostAnswer::fromBool(false);
    return HostAnswer::fromNumber(count_);
}

QString LocalHost::GetFunctionToken(const Token& token, int) {
    std::lock_guard<std::mutex> g(lock_);
    return known(token) ? serviceToken_ : QString();
}

HostAnswer LocalHost::EachFunctionNum(const QString& kind, const Token& token) {
    std::lock_guard<std::mutex> g(lock_);
    if (kind != QLatin1String("OCR") || !known(token))
        return HostAnswer::fromBool(false);
    // The answer is the count after the deduction: 3 gives 2, 1 gives 0, and 0 stays 0.
    if (count_ > 0)
        --count_;
    return HostAnswer::fromNumber(count_);
}

void LocalHost::FunctionLog(const UsageRecord& r) {
    nlohmann::ordered_json line;
    line["time"] = common::recordStamp().toStdString();
    line["function"] = r.functionNumber;
    line["token"] = r.token.masked().toStdString();
    line["params"] = r.params.toStdString();
    line["success"] = r.success;
    line["count"] = r.count;
    line["start"] = r.startTime.toStdString();
    line["end"] = r.endTime.toStdString();
    line["note"] = r.note.toStdString();
    const QString text = common::asciiJson(line) + QLatin1Char('\n');

    // The line is built before locking, so threads wait here only for folder and file work.
    std::lock_guard<std::mutex> g(fileLock_);
    const QString folder = QFileInfo(usageLog_).absolutePath();
    if (!QDir().mkpath(folder))
        throw HostError(QStringLiteral("无法创建使用记录文件夹：") + folder);
    try {
        common::appendText(usageLog_, text);
    } catch (const common::Failure& f) {
        // Rethrown so that a failed append reaches the caller as HostError, like a failed folder.
        throw HostError(f.text());
    }
}

}  // namespace plinth
