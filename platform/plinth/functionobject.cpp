/*
 * Passes the entry's account operations on to a host-services object. Each call asks services()
 * afresh, which prefers the object's own services over the process-wide ones guarded by a mutex,
 * so a change of host takes effect with the next call. HostError carries failures across the
 * library boundary.
 */
#include "functionobject.h"

#include <mutex>

namespace plinth {

// what() gives the text as UTF-8, while text() keeps the QString.
HostError::HostError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
HostError::~HostError() = default;

HostServices::~HostServices() = default;

namespace {
std::mutex installLock;
std::shared_ptr<HostServices> installed;
}  // namespace

void installHostServices(std::shared_ptr<HostServices> services) {
    std::lock_guard<std::mutex> g(installLock);
    // A replaced object whose last reference was here is destroyed while the lock is held, so its
    // destructor must not call either of these two functions.
    installed = std::move(services);
}

std::shared_ptr<HostServices> installedHostServices() {
    std::lock_guard<std::mutex> g(installLock);
    // Returns a counted reference, so a caller can finish its operation even if another thread
    // replaces the services meanwhile.
    return installed;
}

FunctionObject::~FunctionObject() = default;

void FunctionObject::setHostServices(std::shared_ptr<HostServices> services) { own_ = std::move(services); }

std::shared_ptr<HostServices> FunctionObject::services() const {
    // own_ is read without a lock, which is why it has to be set before threads start calling.
    std::shared_ptr<HostServices> s = own_ ? own_ : installedHostServices();
    if (!s)
        throw HostError(QStringLiteral("宿主服务未安装"));
    return s;
}

// The temporary pointer lives until the end of the statement and so keeps the services alive
// during the call.
HostAnswer FunctionObject::CheckToken(const Token& token) { return services()->CheckToken(token); }

HostAnswer FunctionObject::GetFunNum(const QString& kind, const Token& token) {
    return services()->GetFunNum(kind, token);
}

QString FunctionObject::GetFunctionToken(const Token& token, int number) {
    return services()->GetFunctionToken(token, number);
}

HostAnswer FunctionObject::EachFunctionNum(const QString& kind, const Token& token) {
    return services()->EachFunctionNum(kind, token);
}

void FunctionObject::FunctionLog(int functionNumber, const Token& token, const QString& params, int success,
                                 int count, const QString& startTime, const QString& endTime,
                                 const QString& note) {
    // The values are matched to UsageRecord's fields by position; swapping two fields of the same
    // type there would still compile and mix them up here.
    services()->FunctionLog(UsageRecord{functionNumber, token, params, success, count, startTime, endTime, note});
}

// By default both notices from the host are ignored; an entry that needs them overrides them.
void FunctionObject::set_Fun_token(const Token&) {}
void FunctionObject::draftTableFun(const Catalogue&) {}

}  // namespace plinth
