#pragma once
// An HTTP service on 127.0.0.1 at a port the system chooses, for tests and
// the desktop program. It records every request it receives (method, path,
// query, headers, body, arrival time) and answers each from what was
// scripted for its route: queued replies first, then the route's standing
// reply or handler; a route nobody scripted answers 404. serveSignIn()
// adds the account service's two routes: the sign-in, which checks the
// telephone and the bcrypt hash of the stored password and answers a token
// that a local host issued, and the function list, which accepts only such
// tokens. The service never prints a request.
#include "localhost.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace account_service {

struct Request {
    QString method;
    QString path;   // without the query
    QString query;  // after "?", empty when none
    std::vector<std::pair<QString, QString>> headers;  // names as sent, in name order
    QByteArray body;
    qint64 atMs = 0;  // arrival, milliseconds since the service started

    // The first value of a header (names compared case-insensitively);
    // nothing when it was not sent.
    std::optional<QString> header(const QString& name) const;
};

struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";  // empty: no Content-Type
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // more headers, e.g. Location
    int delayMs = 0;  // waited before answering

    static Reply json(const nlohmann::ordered_json& value, int status = 200);
    static Reply text(const QByteArray& body, int status = 200, const QByteArray& contentType = "text/plain");
    static Reply redirect(const QString& location, int status = 302);
};

using Handler = std::function<Reply(const Request&)>;

class AccountService {
public:
    // Listens at once; throws common::Failure when no port can be bound.
    AccountService();
    ~AccountService();  // stops and waits for the server thread
    AccountService(const AccountService&) = delete;
    AccountService& operator=(const AccountService&) = delete;

    int port() const;
    // "127.0.0.1:<port>" and "http://127.0.0.1:<port>" + path.
    QString hostAndPort() const;
    QString url(const QString& path) const;

    // Routes are a method ("*" matches any) and a path. Queued replies are
    // used once each, in order, before the standing one.
    void reply(const QString& method, const QString& path, const Reply& reply);
    void replyAlways(const QString& method, const QString& path, const Reply& reply);
    void handle(const QString& method, const QString& path, Handler handler);

    // The sign-in peer. POST signInPath with a JSON body whose `telephone`
    // equals `telephone` (same JSON kind and value) and whose `password` is
    // a bcrypt hash of `password`: {"code": 200, "msg": "登录成功", "data":
    // {"access_token": <host->issueToken()>, "token_type": "bearer"}};
    // anything else {"code": 400, "msg": "账号或密码错误"}. GET or POST
    // funListPath with "Authorization: bearer <token>" of a token the host
    // accepts: {"code": 200, "data": [...]}; else {"code": 401, "msg":
    // "请您先登录"}, both with status 200.
    void serveSignIn(const QString& signInPath, const QString& funListPath, std::shared_ptr<plinth::LocalHost> host,
                     const nlohmann::json& telephone, const QByteArray& password);

    std::vector<Request> requests() const;
    std::vector<Request> requests(const QString& method, const QString& path) const;
    void clearRequests();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace account_service
