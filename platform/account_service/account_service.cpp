/*
 * Runs a scripted HTTP server on the loopback address in a background thread. The constructor
 * registers one handler for the supported methods, binds a port and starts listening; the
 * destructor stops the server and joins the thread. That handler turns an incoming request into a
 * Request, lets State::answer() log it and choose a Reply, then waits if asked and copies the
 * reply out. Callers script routes and read the log while the server runs, so both are guarded by
 * one mutex. The sign-in service is built from the same route handlers, with a shared LocalHost
 * issuing and checking tokens.
 */
#include "account_service.h"

#include "failure.h"
#include "passhash.h"

#include <httplib.h>


#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace account_service {

std::optional<QString> Request::header(const QString& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

Reply Reply::json(const nlohmann::ordered_json& value, int status) {
    Reply r;
    r.status = status;
    r.body = QByteArray::fromStdString(value.dump());
    return r;
}

Reply Reply::text(const QByteArray& body, int status, const QByteArray& contentType) {
    Reply r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

Reply Reply::redirect(const QString& location, int status) {
    Reply r;
    r.status = status;
    // With the body empty as well, this makes the serving code skip set_content(), so no
    // Content-Type is sent.
    r.contentType.clear();
    r.headers.emplace_back("Location", location.toUtf8());
    return r;
}

namespace {

using Route = std::pair<QString, QString>;  // method, path

// The server adds the connection's addresses to the headers; they were not sent.
bool isServerNote(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// A route may hold both: queued replies are used up first, then the standing handler answers every
// later request.
struct RouteScript {
    std::deque<Reply> queued;
    Handler standing;
};

}  // namespace

// Shared by the owner and the server's threads. The mutex guards routes and log; port is set
// before the listening thread starts and not changed after.
struct AccountService::State {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    mutable std::mutex lock;
    std::map<Route, RouteScript> routes;
    std::vector<Request> log;

    // The reply for a request; the lock is not held while a handler runs.
    Reply answer(const Request& req) {
        Handler handler;
        {
            std::lock_guard<std::mutex> g(lock);
            log.push_back(req);
            // The exact method is tried before "*". A route with an empty queue and no handler
            // does not end the search: once the queue of GET /a is used up, a "*" script for /a
            // answers.
            for (const Route& key : {Route{req.method, req.path}, Route{QStringLiteral("*"), req.path}}) {
                auto it = routes.find(key);
                if (it == routes.end())
                    continue;
                if (!it->second.queued.empty()) {
                    Reply r = it->second.queued.front();
                    it->second.queued.pop_front();
                    return r;
                }
                if (it->second.standing) {
                    // Copied so that it can run after the lock is released. A handler may
                    // therefore call reply() or requests() on this service; under the lock, which
                    // is not recursive, that would deadlock.
                    handler = it->second.standing;
                    break;
                }
            }
        }
        if (!handler)
            return Reply::text("no such route", 404);
        // An exception from a handler becomes a 500 reply, so the client still gets an answer from
        // this service.
        try {
            return handler(req);
        } catch (...) {
            return Reply::text("handler failed", 500);
        }
    }
};

AccountService::AccountService() : state_(std::make_shared<State>()) {
    // A raw pointer, because the server inside State stores the handler: a shared_ptr captured
    // there would keep State alive for ever. The destructor joins the thread before it lets State
    // go.
    State* s = state_.get();
    // Every method on every path comes here (a pre-routing handler would run
    // before the body is read).
    const httplib::Server::Handler serve = [s](const httplib::Request& in, httplib::Response& out) {
        Request req;
        req.method = QString::fromStdString(in.method);
        const QString target = QString::fromStdString(in.target.empty() ? in.path : in.target);
        // The query is cut at the first "?", so "/a?x=1?y" gives "x=1?y". It is taken from the
        // target as sent and is not percent-decoded here.
        const int q = target.indexOf(QLatin1Char('?'));
        req.path = QString::fromStdString(in.path);
        req.query = q >= 0 ? target.mid(q + 1) : QString();
        for (const auto& [key, value] : in.headers)
            if (!isServerNote(key))
                req.headers.emplace_back(QString::fromStdString(key), QString::fromStdString(value));
        req.body = QByteArray::fromStdString(in.body);
        req.atMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - s->started)
                       .count();
        const Reply r = s->answer(req);
        // The lock is already free here, so a delayed reply does not block scripting or the log.
        if (r.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(r.delayMs));
        out.status = r.status;
        for (const auto& [key, value] : r.headers)
            out.set_header(key.toStdString(), value.toStdString());
        if (!r.body.isEmpty() || !r.contentType.isEmpty())
            out.set_content(r.body.toStdString(), r.contentType.toStdString());
    };
    const std::string any = ".*";
    s->server.Get(any, serve);
    s->server.Post(any, serve);
    s->server.Put(any, serve);
    s->server.Patch(any, serve);
    s->server.Delete(any, serve);
    s->server.Options(any, serve);
    // Binding before the thread starts makes the port known to the constructor, and a failed bind
    // throws while there is no thread to join.
    s->port = s->server.bind_to_any_port("127.0.0.1");
    if (s->port <= 0)
        FOLVANE_FAIL(QStringLiteral("the loopback service found no free port"));
    s->thread = std::thread([s] { s->server.listen_after_bind(); });
    // The socket listens already; wait until the loop accepts, so a
    // request sent at once is not refused.
    for (int i = 0; i < 500 && !s->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

AccountService::~AccountService() {
    // The thread returns from listening only once the server is stopped, so joining first would
    // wait for ever.
    state_->server.stop();
    if (state_->thread.joinable())
        state_->thread.join();
}

int AccountService::port() const { return state_->port; }

QString AccountService::hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(state_->port); }

QString AccountService::url(const QString& path) const { return QStringLiteral("http://") + hostAndPort() + path; }

void AccountService::reply(const QString& method, const QString& path, const Reply& reply) {
    std::lock_guard<std::mutex> g(state_->lock);
    state_->routes[{method, path}].queued.push_back(reply);
}

void AccountService::replyAlways(const QString& method, const QString& path, const Reply& reply) {
    handle(method, path, [reply](const Request&) { return reply; });
}

void AccountService::handle(const QString& method, const QString& path, Handler handler) {
    std::lock_guard<std::mutex> g(state_->lock);
    // Replaces an earlier standing handler but leaves queued replies in place.
    state_->routes[{method, path}].standing = std::move(handler);
}

void AccountService::serveSignIn(const QString& signInPath, const QString& funListPath,
                                 std::shared_ptr<plinth::LocalHost> host, const nlohmann::json& telephone,
                                 const QByteArray& password) {
    handle(QStringLiteral("POST"), signInPath, [host, telephone, password](const Request& req) {
        // With exceptions turned off, malformed JSON gives a discarded value, which is not an
        // object and so ends in the 400 answer.
        const auto body = nlohmann::json::parse(req.body.toStdString(), nullptr, false);
        // The order matters: a const JSON object must not be indexed by a key it lacks, and get()
        // throws on a value that is not a string. The costly bcrypt check runs last.
        const bool ok = body.is_object() && body.contains("telephone") && body["telephone"] == telephone &&
                        body.contains("password") && body["password"].is_string() &&
                        passhash::bcryptMatches(password, QByteArray::fromStdString(body["password"].get<std::string>()));
        if (!ok)
            return Reply::json({{"code", 400}, {"msg", "账号或密码错误"}});
        nlohmann::ordered_json answer;
        answer["code"] = 200;
        answer["msg"] = "登录成功";
        answer["data"] = {{"access_token", host->issueToken().text().toStdString()}, {"token_type", "bearer"}};
        return Reply::json(answer);
    });
    handle(QStringLiteral("*"), funListPath, [host](const Request& req) {
        const QString auth = req.header(QStringLiteral("Authorization")).value_or(QString());
        const QString prefix = QStringLiteral("bearer ");
        // The prefix is matched in lower case exactly, as token_type gives it; a missing header
        // became an empty text and fails here.
        if (auth.startsWith(prefix) && host->CheckToken(plinth::Token(auth.mid(prefix.size()))).truthy()) {
            nlohmann::ordered_json answer;
            answer["code"] = 200;
            answer["data"] = nlohmann::ordered_json::array({{{"function_id", 4}, {"name", "OCR"}}});
            return Reply::json(answer);
        }
        return Reply::json({{"code", 401}, {"msg", "请您先登录"}});
    });
}

std::vector<Request> AccountService::requests() const {
    std::lock_guard<std::mutex> g(state_->lock);
    // Returns a copy made under the lock, so later requests do not change what the caller holds.
    return state_->log;
}

std::vector<Request> AccountService::requests(const QString& method, const QString& path) const {
    std::vector<Request> out;
    // Filters the copy from requests(), which takes the lock itself; locking here too would
    // deadlock.
    for (const Request& r : requests())
        if ((method == QLatin1String("*") || r.method == method) && r.path == path)
            out.push_back(r);
    return out;
}

void AccountService::clearRequests() {
    std::lock_guard<std::mutex> g(state_->lock);
    state_->log.clear();
}

}  // namespace account_service
