#include "signin.h"

#include "endpoints.h"
#include "failure.h"
#include "hostident.h"
#include "jsontext.h"
#include "modulepath.h"
#include "passhash.h"
#include "pathjoin.h"
#include "settings.h"
#include "httpcall.h"
#include "textfile.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <random>
#include <thread>

namespace helmstead {

using pagekit::get_url;
using pagekit::HttpHeaders;
using pagekit::HttpOptions;
using pagekit::HttpReply;
using pagekit::httpSend;

namespace {

// The installation's time limits; redirects followed by our own rules.
HttpOptions signInLimits() {
    HttpOptions o;
    o.connectTimeoutMs = long(settings::signInConnectTimeoutMs());
    o.timeoutMs = long(settings::signInRequestTimeoutMs());
    return o;
}

// Zeroes a secret's bytes when it goes out of scope.
struct Wiped {
    QByteArray bytes;
    ~Wiped() { bytes.fill('\0'); }
};

// Takes the address from the second column of the first row. No row, a short row and a NULL there
// all throw, which signInWith turns into Token::failed().
QString secondColumn(const std::vector<sqlitedb::Row>& rows) {
    if (rows.empty() || rows.front().size() < 2 || !rows.front()[1])
        FOLVANE_FAIL(QStringLiteral("the endpoint has no address"));
    return *rows.front()[1];
}

// Sleeps between 0.5 and 1.0 seconds. The generator is thread_local, so sign-ins on different
// threads do not share its state.
void randomWait() {
    static thread_local std::mt19937 draw{std::random_device{}()};
    std::uniform_real_distribution<double> seconds(0.5, 1.0);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds(draw)));
}

HttpHeaders funListHeaders(const QString& token) {
    return {
        {"Accept", "application/json, text/plain, */*"},
        {"Authorization", "bearer " + token.toUtf8()},
        {"Connection", "keep-alive"},
        {"Cookie", settings::signInCookie().toUtf8()},
        {"Referer", "http://" + settings::accountServiceHost().toUtf8() + "/auth/user"},
        {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/80.0.3987.87 Safari/537.36 SE 2.X MetaSr 1.0"},
    };
}

}  // namespace

std::optional<LoginInfo> getLoginInfo(const QString& urldb) {
    sqlitedb::Connection db(urldb, sqlitedb::Connection::Mode::ReadOnly);
    sqlitedb::Result all = db.run(QStringLiteral("select * from user"));
    if (all.rows.empty())
        return std::nullopt;
    return LoginInfo{all.rows.front(), all.kinds.front()};
}

QString accountDatabaseFolder(const QString& modulePath) {
    const QString chosen = settings::accountDatabaseFolder();
    if (!chosen.isEmpty())
        return chosen;
    return common::joinPath(common::installationRoot(modulePath), QStringLiteral("database"));
}

QByteArray signInBody(const LoginInfo& account, const QByteArray& passwordHash, const QString& ip,
                      const QString& mac) {
    if (account.row.size() < 2 || account.kinds.size() < 2)
        FOLVANE_FAIL(QStringLiteral("the stored account has fewer than two values"));
    // ordered_json keeps the insertion order; the plain json type would sort the keys and put "ip"
    // first.
    nlohmann::ordered_json body;
    const QString phone = account.row[0].value_or(QString());
    switch (account.kinds[0]) {
    // The stored kind, not the look of the text, decides whether the JSON holds 123 or "123". An
    // eleven-digit number does not fit 32 bits, hence toLongLong.
    case sqlitedb::Kind::Integer:
        body["telephone"] = phone.toLongLong();
        break;
    case sqlitedb::Kind::Real:
        body["telephone"] = phone.toDouble();
        break;
    case sqlitedb::Kind::Text:
        body["telephone"] = phone.toStdString();
        break;
    case sqlitedb::Kind::Null:
        body["telephone"] = nullptr;
        break;
    case sqlitedb::Kind::Blob:
        FOLVANE_FAIL(QStringLiteral("the stored telephone is not a number or a text"));
    }
    // Only the kind of the stored password is checked; its value is not read, as the hash arrives
    // ready made. That lets signInWith blank the value beforehand.
    if (account.kinds[1] != sqlitedb::Kind::Text)
        FOLVANE_FAIL(QStringLiteral("the stored password is not a text"));
    body["password"] = passwordHash.toStdString();
    body["method"] = "0";
    body["platform"] = "0";
    body["ip"] = ip.toStdString();
    body["mac"] = mac.toStdString();
    return common::asciiJson(body).toUtf8();
}

plinth::Token signInWith(const QString& databaseFolder) noexcept {
    try {
        const QString urldb = common::joinPath(databaseFolder, QStringLiteral("url.db"));
        const QString logindb = common::joinPath(databaseFolder, QStringLiteral("login.db"));
        const auto dbText = get_url(QStringLiteral("login_url"), urldb);
        std::optional<LoginInfo> UserPassword = getLoginInfo(logindb);
        if (dbText.empty() || !UserPassword)
            return plinth::Token::failed();

        const QString url = secondColumn(dbText);
        const QString mac = macText();
        const QString ip = hostIpv4();
        Wiped password{UserPassword->row.size() >= 2 ? UserPassword->row[1].value_or(QString()).toUtf8()
                                                     : QByteArray()};
        if (UserPassword->row.size() >= 2 && UserPassword->row[1])
            UserPassword->row[1]->fill(QLatin1Char('\0'));
        Wiped hash{passhash::bcryptHash(password.bytes)};
        Wiped body{signInBody(*UserPassword, hash.bytes, ip, mac)};

        HttpOptions loginLimits = signInLimits();
        loginLimits.keepOrigin = true;  // the body holds the password's hash
        const HttpReply signedIn = httpSend("POST", url, {}, body.bytes, loginLimits);
        if (!signedIn.refusedOrigin.isEmpty()) {
            common::printErrorLine(QStringLiteral("登录请求被重定向到其他主机，未发送：") + signedIn.refusedOrigin);
            return plinth::Token::failed();
        }
        if (!signedIn.sent || signedIn.status != 200)
            return plinth::Token::failed();
        const auto responseJson = nlohmann::json::parse(signedIn.body.toStdString(), nullptr, false);
        if (!responseJson.is_object() || !responseJson.contains("code") || !responseJson["code"].is_number() ||
            responseJson["code"] != 200)
            return plinth::Token::failed();
        const auto& data = responseJson.contains("data") ? responseJson["data"] : nlohmann::json();
        if (!data.is_object() || !data.contains("access_token") || !data["access_token"].is_string())
            return plinth::Token::failed();
        const QString token = QString::fromStdString(data["access_token"].get<std::string>());

        const QString funList = secondColumn(get_url(QStringLiteral("FunList"), urldb));
        const HttpHeaders headers = funListHeaders(token);
        HttpReply listed = httpSend("GET", funList, headers, QByteArray(), signInLimits());
        if (!listed.sent)
            return plinth::Token::failed();
        for (int num = 0; listed.status != 200 && num < 3; ++num) {
            randomWait();
            listed = httpSend("POST", funList, headers, QByteArray(), signInLimits());
            if (!listed.sent || (listed.status != 200 && num == 2))
                return plinth::Token::failed();
        }
        if (listed.text().contains(QStringLiteral("请您先登录")))
            return plinth::Token::failed();
        return plinth::Token(token);
    } catch (...) {
        return plinth::Token::failed();
    }
}

plinth::Token LoginFun() noexcept {
    try {
        // The function's own address identifies the library that holds this code, not the host
        // program.
        return signInWith(accountDatabaseFolder(common::modulePathOf(reinterpret_cast<const void*>(&LoginFun))));
    } catch (...) {
        return plinth::Token::failed();
    }
}

}  // namespace helmstead
