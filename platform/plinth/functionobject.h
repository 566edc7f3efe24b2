#pragma once
// The host's side of the plug-in boundary: the base class FunctionObject of
// the plug-in entry with the five account operations, and the host-services
// object that a host installs to answer them.
//
// This is our own small layer for the host application, which is not part
// of the system; it is written from what the plug-in expects of its host.
#include "hostvalue.h"

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace plinth {

// The one failure type of the host operations; it carries the host's text.
// Defined in this library so that it can be caught in any other.
class HostError : public std::runtime_error {
public:
    explicit HostError(const QString& text);
    ~HostError() override;
    const QString& text() const { return text_; }

private:
    QString text_;
};

// A usage record, the eight values of FunctionLog in their order.
struct UsageRecord {
    int functionNumber = 0;
    Token token;
    QString params;  // JSON text
    int success = 0;
    int count = 0;
    QString startTime;  // "%Y-%m-%d %H:%M:%S"
    QString endTime;
    QString note;
};

// The working-paper catalogue the host hands over: rows of cells, each a
// text or no value.
using CatalogueRow = std::vector<std::optional<QString>>;
using Catalogue = std::vector<CatalogueRow>;

// What a host provides behind the five operations. Any of them may throw
// HostError. Implementations are called from several threads at once.
class HostServices {
public:
    virtual ~HostServices();
    virtual HostAnswer CheckToken(const Token& token) = 0;
    virtual HostAnswer GetFunNum(const QString& kind, const Token& token) = 0;
    virtual QString GetFunctionToken(const Token& token, int number) = 0;
    virtual HostAnswer EachFunctionNum(const QString& kind, const Token& token) = 0;
    virtual void FunctionLog(const UsageRecord& record) = 0;
};

// The process-wide host services; a host installs them once at start.
void installHostServices(std::shared_ptr<HostServices> services);
std::shared_ptr<HostServices> installedHostServices();

// Base class of the plug-in entry. Not a QObject: the entry also derives
// from a Qt widget. The operations forward to the object's own services
// when set, else to the installed ones; without any they throw HostError.
class FunctionObject {
public:
    FunctionObject() = default;
    FunctionObject(const FunctionObject&) = delete;
    FunctionObject& operator=(const FunctionObject&) = delete;
    virtual ~FunctionObject();

    // True when the token may run.
    virtual HostAnswer CheckToken(const Token& token);
    // ("OCR", token): the remaining recognition count, its digits or a boolean.
    virtual HostAnswer GetFunNum(const QString& kind, const Token& token);
    // (token, 4): the recognition service token; empty when none was issued.
    virtual QString GetFunctionToken(const Token& token, int number);
    // ("OCR", token): counts one recognition, answers the new count.
    virtual HostAnswer EachFunctionNum(const QString& kind, const Token& token);
    // The usage record; nothing is answered.
    virtual void FunctionLog(int functionNumber, const Token& token, const QString& params, int success,
                             int count, const QString& startTime, const QString& endTime, const QString& note);

    // What the host reads and calls on an entry.
    QString FunctionName;
    QString description;
    virtual void set_Fun_token(const Token& token);
    virtual void draftTableFun(const Catalogue& draftTable);

    // Services for this object only (tests); none means the installed ones.
    // Set it before any thread calls the operations.
    void setHostServices(std::shared_ptr<HostServices> services);

private:
    std::shared_ptr<HostServices> services() const;
    std::shared_ptr<HostServices> own_;
};

}  // namespace plinth
