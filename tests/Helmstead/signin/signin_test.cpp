// The plug-in's own sign-in against the loopback account service: the wire
// form of both requests, the retries, every failure road, and that no
// secret reaches the console.
#include "signin.h"

#include "hostident.h"
#include "modulepath.h"
#include "passhash.h"
#include "signin_fixture.h"
#include "httpcall.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <gtest/gtest.h>

using account_service::Reply;
using helmstead::signInWith;
using plinth::Token;

namespace {

// The one value every failed sign-in gives. Tests compare the whole Token with it, so another
// token that isn't a text would not pass for it.
const Token kFailed = Token::failed();

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Throws on a body that isn't JSON, which gtest reports as a failure of the running test.
nlohmann::ordered_json parsed(const QByteArray& body) { return nlohmann::ordered_json::parse(body.toStdString()); }

class SignIn : public ::testing::Test {
protected:
    // Overrides hold for the whole process. Left in place, the cookie or the 0.3 s limit of one
    // test would act on the next.
    void TearDown() override { settings::clearOverrides(); }
    Installation inst;
};

}  // namespace

TEST_F(SignIn, TheAccountIsTradedForATokenThatThePeerAccepts) {
    inst.standardUrls();
    inst.standardAccount();
    inst.serve();
    // Set before the call because the sign-in reads the settings as it runs. The requests still go
    // to the loopback service, whose addresses come from "url.db"; this host shows only in the
    // Referer checked below.
    settings::setOverride(settings::kAccountServiceHost, "accounts.example:8443");
    settings::setOverride(settings::kSignInCookie, "k=v-1");

    const Token t = signInWith(inst.folder);
    // Stops here on failure, as the checks below use the token's text.
    ASSERT_TRUE(t.isText());
    EXPECT_TRUE(inst.host->CheckToken(t).truthy());

    const auto all = inst.service.requests();
    // Exactly one sign-in and one function list request, in this order; the assertion also guards
    // the two index accesses.
    ASSERT_EQ(all.size(), 2u);
    const auto& post = all[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, "/login");
    EXPECT_FALSE(post.header("Content-Type").has_value());
    EXPECT_FALSE(post.header("Authorization").has_value());
    const auto body = parsed(post.body);
    // The hash is salted and can't be known beforehand. It is taken from the body and put back
    // into the expected text, so all the rest can be compared byte for byte; the hash itself is
    // checked against the password below.
    const std::string hash = body["password"];
    // Key order and the blanks after colons and commas are part of the expected form. The
    // telephone is a bare number here, while method and platform are zeros in quotes. The
    // three-argument arg() fills all places in one pass, so a percent sign in a value is not taken
    // for a place.
    const QString expected = QString("{\"telephone\": 13800000000, \"password\": \"%1\", \"method\": \"0\", "
                                     "\"platform\": \"0\", \"ip\": \"%2\", \"mac\": \"%3\"}")
                                 .arg(QString::fromStdString(hash), helmstead::hostIpv4(), helmstead::macText());
    EXPECT_EQ(QString::fromUtf8(post.body), expected);
    EXPECT_TRUE(passhash::bcryptMatches("pa$$-密码", QByteArray::fromStdString(hash)));
    // The prefix that marks the bcrypt variant; another variant could match the password and still
    // differ here.
    EXPECT_EQ(hash.substr(0, 4), "$2b$");

    const auto& get = all[1];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.path, "/list");
    EXPECT_TRUE(get.body.isEmpty());
    const std::pair<const char*, QString> six[] = {
        {"Accept", "application/json, text/plain, */*"},
        {"Authorization", "bearer " + t.text()},
        {"Connection", "keep-alive"},
        {"Cookie", "k=v-1"},
        {"Referer", "http://accounts.example:8443/auth/user"},
        {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/80.0.3987.87 Safari/537.36 SE 2.X MetaSr 1.0"},
    };
    for (const auto& [name, value] : six)
        EXPECT_EQ(get.header(name).value_or("<absent>"), value) << name;
    EXPECT_FALSE(get.header("Content-Type").has_value());
}

TEST_F(SignIn, TheTelephoneGoesInItsStoredKind) {
    struct Case {
        const char* sql;
        nlohmann::json telephone;
        const char* bodyStart;
    } cases[] = {
        {"create table user(telephone integer, password text);insert into user values (13900000001, 'pw')",
         13900000001LL, "{\"telephone\": 13900000001, \"password\": \"$2b$"},
        {"create table user(telephone text, password text);insert into user values ('013900000001', 'pw')",
         "013900000001", "{\"telephone\": \"013900000001\", \"password\": \"$2b$"},
        // A column without a declared kind keeps what was stored in it.
        {"create table user(a, b, c);insert into user values ('电话', 'pw', 'x')", "电话",
         "{\"telephone\": \"\\u7535\\u8bdd\", \"password\": \"$2b$"},
    };
    for (const auto& c : cases) {
        // Hides the fixture's installation on purpose: each case needs its own files, because
        // creating the user table twice in one "login.db" would fail.
        Installation inst;
        inst.standardUrls();
        inst.account(c.sql);
        inst.serve(c.telephone, "pw");
        EXPECT_TRUE(signInWith(inst.folder).isText()) << c.sql;
        const auto posts = inst.service.requests("POST", "/login");
        ASSERT_EQ(posts.size(), 1u);
        // Only the start is compared, up to the hash's prefix, since the salt makes what follows
        // differ at each run.
        EXPECT_TRUE(posts[0].body.startsWith(c.bodyStart)) << posts[0].body.constData();
    }
}

TEST_F(SignIn, TwoSignInsSendDifferentHashesOfTheSamePassword) {
    inst.standardUrls();
    inst.standardAccount();
    inst.serve();
    const Token a = signInWith(inst.folder);
    const Token b = signInWith(inst.folder);
    ASSERT_TRUE(a.isText() && b.isText());
    // The service gives a new token for each sign-in, so the second call did not reuse the first
    // one's result.
    EXPECT_NE(a, b);
    const auto posts = inst.service.requests("POST", "/login");
    ASSERT_EQ(posts.size(), 2u);
    const QByteArray h1 = QByteArray::fromStdString(parsed(posts[0].body)["password"]);
    const QByteArray h2 = QByteArray::fromStdString(parsed(posts[1].body)["password"]);
    // The salt is drawn anew each time, so equal passwords give different hashes; both must still
    // match the same password.
    EXPECT_NE(h1, h2);
    EXPECT_TRUE(passhash::bcryptMatches("pa$$-密码", h1));
    EXPECT_TRUE(passhash::bcryptMatches("pa$$-密码", h2));
}

// Each road ends with -1 and leaves the database folder as it was.
TEST_F(SignIn, EveryFailureRoadGivesMinusOneAndChangesNothing) {
    using Setup = std::function<void(Installation&)>;
    // A working installation; the cases that use it then go wrong only in what the service
    // replies.
    const auto ok = [](Installation& i) {
        i.standardUrls();
        i.standardAccount();
    };
    // Builds a setup whose sign-in reply is fixed. Both values are captured by copy, because the
    // returned function is run later, after this call has ended.
    const auto loginReply = [ok](Reply r) {
        return Setup([ok, r](Installation& i) {
            ok(i);
            i.service.replyAlways("POST", "/login", r);
        });
    };
    // The reply cases show how strict the reading is: the HTTP status must be good even if the
    // body says 200, and "code" must be the number 200, so the text "200" and true both fail. A
    // good code without a text in data.access_token fails as well.
    struct Case {
        const char* road;
        Setup setup;
    } cases[] = {
        {"no url.db", [](Installation& i) { i.standardAccount(); }},
        {"no login.db", [](Installation& i) { i.standardUrls(); }},
        {"url.db without its table",
         [](Installation& i) {
             i.standardAccount();
             sqlitedb::Connection(i.folder + "/url.db", sqlitedb::Connection::Mode::OpenOrCreate)
                 .run("create table other(a)");
         }},
        {"no login_url row",
         [](Installation& i) {
             // The table exists and has a row, but not the one looked up, unlike the case before
             // it where the table is missing.
             i.urls({{"FunList", i.service.url("/list")}});
             i.standardAccount();
         }},
        {"login_url row of one column",
         [](Installation& i) {
             // The row is found by its name, yet has no second column to read an address from.
             sqlitedb::Connection(i.folder + "/url.db", sqlitedb::Connection::Mode::OpenOrCreate)
                 .run("create table urldb(url_name text)");
             sqlitedb::Connection(i.folder + "/url.db", sqlitedb::Connection::Mode::OpenOnly)
                 .run("insert into urldb values ('login_url')");
             i.standardAccount();
         }},
        {"empty user table",
         [](Installation& i) {
             // The table is there without a row, so there is no account to send.
             i.standardUrls();
             i.account("create table user(telephone integer, password text)");
         }},
        {"user row of one column",
         [](Installation& i) {
             i.standardUrls();
             i.account("create table user(telephone integer);insert into user values (1)");
         }},
        {"password not a text",
         [](Installation& i) {
             i.standardUrls();
             // The password column has no declared type, so SQLite keeps 1234 as an integer. In a
             // text column it would be stored as the text '1234' and the case would test nothing.
             i.account("create table user(telephone integer, password);insert into user values (1, 1234)");
         }},
        {"unusable address",
         [](Installation& i) {
             i.urls({{"login_url", "not an address"}, {"FunList", i.service.url("/list")}});
             i.standardAccount();
         }},
        {"status 500", loginReply(Reply::json({{"code", 200}, {"data", {{"access_token", "t"}}}}, 500))},
        {"not JSON", loginReply(Reply::text("<html>ok</html>"))},
        {"code 400", loginReply(Reply::json({{"code", 400}, {"msg", "refused"}}))},
        {"code as text", loginReply(Reply::json({{"code", "200"}, {"data", {{"access_token", "t"}}}}))},
        {"code true", loginReply(Reply::json({{"code", true}, {"data", {{"access_token", "t"}}}}))},
        {"no code", loginReply(Reply::json({{"data", {{"access_token", "t"}}}}))},
        {"no data", loginReply(Reply::json({{"code", 200}}))},
        {"no access_token", loginReply(Reply::json({{"code", 200}, {"data", {{"token", "t"}}}}))},
        {"access_token not a text", loginReply(Reply::json({{"code", 200}, {"data", {{"access_token", 7}}}}))},
        {"no FunList row",
         [](Installation& i) {
             // The sign-in request itself would succeed here. Without an address to try the token
             // on, the whole sign-in still counts as failed.
             i.urls({{"login_url", i.service.url("/login")}});
             i.standardAccount();
             i.serve();
         }},
        {"function list refuses the token",
         [ok](Installation& i) {
             ok(i);
             // The token arrives in good form and is then refused. The "*" covers GET and POST
             // alike, so the refusal would meet a retry too.
             i.service.replyAlways("POST", "/login", Reply::json({{"code", 200}, {"data", {{"access_token", "x"}}}}));
             i.service.replyAlways("*", "/list", Reply::json({{"code", 401}, {"msg", "请您先登录"}}));
         }},
    };
    for (const auto& c : cases) {
        Installation inst;
        c.setup(inst);
        // Taken after the setup and compared by name and content, hidden files included. It
        // therefore also catches a database file created by merely opening a missing one, as in
        // the first two cases.
        const auto before = inst.snapshot();
        EXPECT_EQ(signInWith(inst.folder), kFailed) << c.road;
        EXPECT_EQ(inst.snapshot(), before) << c.road;
    }
}

TEST_F(SignIn, NothingListeningOrOutOfTimeIsNotSent) {
    // The address of a service that ends with the inner block, so the port was a real one but no
    // longer has a listener.
    QString deadUrl;
    {
        account_service::AccountService gone;
        deadUrl = gone.url("/login");
    }
    inst.urls({{"login_url", deadUrl}, {"FunList", inst.service.url("/list")}});
    inst.standardAccount();
    EXPECT_EQ(signInWith(inst.folder), kFailed);

    Installation slow;
    slow.standardUrls();
    slow.standardAccount();
    Reply late = Reply::json({{"code", 200}, {"data", {{"access_token", "t"}}}});
    // The reply takes 2000 ms and the limit set below is 0.3 s. An elapsed time under 1900 ms
    // shows that the call gave up and did not sit out the reply.
    late.delayMs = 2000;
    slow.service.replyAlways("POST", "/login", late);
    // The function list would accept any token, so the failure can only come from the sign-in
    // request running out of time.
    slow.service.replyAlways("*", "/list", Reply::json({{"code", 200}}));
    settings::setOverride(settings::kSignInRequestTimeout, "0.3");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(signInWith(slow.folder), kFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1900));
}

TEST_F(SignIn, AFunctionListRefusalEndsAtOnceWithoutRetries) {
    inst.standardUrls();
    inst.standardAccount();
    inst.serve();
    // Queued for one request only; after it the service would answer normally. A retry would
    // therefore succeed, so the failure and the single request together show that none was made.
    inst.service.reply("GET", "/list", Reply::json({{"code", 401}, {"msg", "请您先登录"}}));
    EXPECT_EQ(signInWith(inst.folder), kFailed);
    EXPECT_EQ(inst.service.requests("*", "/list").size(), 1u);
}

TEST_F(SignIn, TheRefusalIsSoughtInTheBodyDecodedByItsCharset) {
    // "请您先登录" in GBK.
    const QByteArray gbk = QByteArray::fromHex("c7ebc4facfc8b5c7c2bc");
    // The first two cases find the refusal, with the charset name in capitals or in quotes. In the
    // others the words are not recognised, and the reply with status 200 then counts as
    // acceptance, so the sign-in gives a token.
    struct Case {
        QByteArray contentType;
        bool refused;
    } cases[] = {
        {"text/html; charset=GBK", true},
        {"text/html; charset=\"gb2312\"", true},
        {"text/html", false},  // read as UTF-8, where these bytes say something else
        {"text/html; charset=no-such-set", false},
    };
    for (const auto& c : cases) {
        Installation inst;
        inst.standardUrls();
        inst.standardAccount();
        inst.serve();
        // The bytes go out as they are, in markup, so the words must be found inside a longer
        // text.
        inst.service.reply("GET", "/list", Reply::text("<p>" + gbk + "</p>", 200, c.contentType));
        const Token t = signInWith(inst.folder);
        EXPECT_EQ(t == kFailed, c.refused) << c.contentType.constData();
    }
}

// A function list that does not answer 200 is asked again by POST, after a
// wait of 0.5 to 1 s each time, at most three times.
TEST_F(SignIn, RetriesFollowTheSequenceAndWaitBetweenTries) {
    const Reply busy = Reply::text("busy", 503);
    // Queued replies are used up first, then the service answers normally. One busy reply takes
    // the GET and the first POST succeeds: two requests. Four take the GET and all three retries,
    // and no fifth request follows. A refusal during the retries ends them at once, at two
    // requests.
    struct Case {
        const char* what;
        std::vector<Reply> replies;  // GET, then the retries
        bool signedIn;
        size_t requests;
    } cases[] = {
        {"first retry answers", {busy}, true, 2},
        {"third retry answers", {busy, busy, busy}, true, 4},
        {"all four fail", {busy, busy, busy, busy}, false, 4},
        {"a retry is refused", {busy, Reply::json({{"code", 401}, {"msg", "请您先登录"}})}, false, 2},
    };
    for (const auto& c : cases) {
        Installation inst;
        inst.standardUrls();
        inst.standardAccount();
        inst.serve();
        for (const Reply& r : c.replies)
            inst.service.reply("*", "/list", r);
        const Token t = signInWith(inst.folder);
        EXPECT_EQ(t.isText(), c.signedIn) << c.what;
        const auto tries = inst.service.requests("*", "/list");
        // Stops the test on a wrong count, before the list is indexed.
        ASSERT_EQ(tries.size(), c.requests) << c.what;
        EXPECT_EQ(tries[0].method, "GET");
        // Starts at 1 because the first request is the GET. Retries change only the method: they
        // have no body and carry the same Authorization.
        for (size_t i = 1; i < tries.size(); ++i) {
            EXPECT_EQ(tries[i].method, "POST") << c.what;
            EXPECT_TRUE(tries[i].body.isEmpty());
            EXPECT_FALSE(tries[i].header("Content-Type").has_value());
            EXPECT_EQ(tries[i].header("Authorization"), tries[0].header("Authorization"));
            // Measured between arrivals at the service. The lower bound is 10 ms under the
            // shortest wait of 500 ms, to allow for timer rounding.
            const qint64 gap = tries[i].atMs - tries[i - 1].atMs;
            EXPECT_GE(gap, 490) << c.what;
            EXPECT_LE(gap, 2500) << c.what;  // 1 s and room for a busy machine
        }
    }
}

// The token comes from the service: one holding a line break would end the
// Authorization header and start headers of its own.
TEST_F(SignIn, ATokenWithALineBreakIsNeverSent) {
    // Three forms of line break, as a receiver may end a header line at a lone CR or LF as well as
    // at the pair.
    for (const char* token : {"t\r\nX-Injected: 1", "t\nX-Injected: 1", "t\rX-Injected: 1"}) {
        Installation inst;
        inst.standardUrls();
        inst.standardAccount();
        inst.service.replyAlways("POST", "/login", Reply::json({{"code", 200}, {"data", {{"access_token", token}}}}));
        // The function list accepts everything, so the failure must come from the token's own
        // form.
        inst.service.replyAlways("*", "/list", Reply::json({{"code", 200}}));
        EXPECT_EQ(signInWith(inst.folder), kFailed) << token;
        // Also holds when no request came at all; if one did come, it must not carry the extra
        // header.
        for (const auto& r : inst.service.requests("*", "/list"))
            EXPECT_FALSE(r.header("X-Injected").has_value()) << token;
    }
}

TEST_F(SignIn, RedirectsToAnotherHostCarryNeitherAuthorizationNorCookie) {
    // A second service on the loopback, so what reaches it after the redirect can be looked at
    // separately.
    account_service::AccountService other;
    other.replyAlways("*", "/elsewhere", Reply::json({{"code", 200}}));
    inst.standardUrls();
    inst.standardAccount();
    inst.serve();
    // Queued once and pointing back to the same address: the first POST is redirected, and the
    // second gets the service's normal answer.
    inst.service.reply("POST", "/login", Reply::redirect(inst.service.url("/login"), 307));
    inst.service.reply("GET", "/list", Reply::redirect(other.url("/elsewhere")));
    // The redirected function list answers with code 200, so following the redirect still ends in
    // a valid sign-in.
    ASSERT_TRUE(signInWith(inst.folder).isText());
    const auto there = other.requests();
    ASSERT_EQ(there.size(), 1u);
    EXPECT_FALSE(there[0].header("Authorization").has_value());
    EXPECT_FALSE(there[0].header("Cookie").has_value());
    // The ordinary headers do travel along, which shows that the redirect drops chosen headers and
    // not all of them.
    EXPECT_EQ(there[0].header("Accept").value_or(""), "application/json, text/plain, */*");
    // The 307 kept the method and the body.
    const auto posts = inst.service.requests("POST", "/login");
    // The redirected POST and the one that followed it.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].body, posts[1].body);
}

// The login body holds the password's hash: a redirect of the login to
// another scheme, host or port is not followed, whatever its kind.
TEST_F(SignIn, ALoginRedirectedToAnotherOriginIsNotFollowed) {
    for (const int status : {307, 308, 302}) {
        Installation inst;
        account_service::AccountService other;
        other.replyAlways("*", "/login", Reply::json({{"code", 200}, {"data", {{"access_token", "elsewhere"}}}}));
        inst.standardUrls();
        inst.standardAccount();
        inst.serve();
        inst.service.reply("POST", "/login", Reply::redirect(other.url("/login"), status));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const Token t = signInWith(inst.folder);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(t, kFailed) << status;
        EXPECT_TRUE(other.requests().empty()) << status;
        EXPECT_TRUE(inst.service.requests("*", "/list").empty()) << status;
        EXPECT_EQ(out, "") << status;
        ASSERT_FALSE(err.empty()) << status;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        for (const char* secret : {"$2", "pa$$", "13800000000", "/login"})
            EXPECT_EQ(err.find(secret), std::string::npos) << secret << " in " << err;
    }
}

TEST_F(SignIn, NoSecretReachesTheConsole) {
    inst.standardUrls();
    inst.standardAccount();
    inst.serve();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const Token t = signInWith(inst.folder);
    // A folder that doesn't exist, so the output of a failing sign-in is captured along with that
    // of a good one.
    const Token failed = signInWith(inst.dir.filePath("nowhere"));
    // Both captures end before the first assertion, since a failed ASSERT leaves the test and
    // would keep the console captured.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(t.isText());
    EXPECT_EQ(failed, kFailed);
    // Nothing at all may be printed, which is stricter than looking for the password or the token
    // in the output.
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

TEST(SignInFolder, TheSettingElseDatabaseUnderTheInstallationRoot) {
    // Without the fixture there is no TearDown, so the test clears the overrides itself, before it
    // starts and after its own.
    settings::clearOverrides();
    // The part before "temporary" is the root, however deep the library lies below it:
    // "/opt/plug/temporary/lib/..." gives "/opt/plug", and "database" is added.
    EXPECT_EQ(helmstead::accountDatabaseFolder("/opt/plug/temporary/lib/libHelmstead.so"),
              QDir::toNativeSeparators("/opt/plug/database"));
    // "tmp" is not "temporary", so nothing is cut off: the whole path, file name included, is
    // taken as the root.
    EXPECT_EQ(helmstead::accountDatabaseFolder("/opt/tmp/libHelmstead.so"),
              QDir::toNativeSeparators("/opt/tmp/libHelmstead.so/database"));
    settings::setOverride(settings::kAccountDatabaseFolder, u("/srv/库"));
    // The setting wins even where the path has a "temporary" folder, and is used as it stands,
    // without "database" added.
    EXPECT_EQ(helmstead::accountDatabaseFolder("/opt/plug/temporary/lib.so"), u("/srv/库"));
    settings::clearOverrides();
    // This build's library lies in no "temporary" folder: there is no
    // installation, and the sign-in fails without a word.
    EXPECT_EQ(helmstead::LoginFun(), Token::failed());
}

TEST(HostIdent, TheHardwareAddressIsTwelveLowerCaseDigits) {
    // Each byte gives two digits, so leading zeros stay and six bytes always make twelve: 00 00 00
    // 5e 00 ab gives "0000005e00ab".
    EXPECT_EQ(helmstead::macDigits(QByteArray::fromHex("0000005e00ab")), "0000005e00ab");
    // The input's capitals vanish in fromHex, which yields bytes; the lower case comes from
    // macDigits.
    EXPECT_EQ(helmstead::macDigits(QByteArray::fromHex("02FC00000001")), "02fc00000001");
    // The real address differs from machine to machine, so only its form is checked, and that it
    // isn't all zeros.
    const QString mac = helmstead::macText();
    EXPECT_EQ(mac.size(), 12);
    EXPECT_EQ(mac, mac.toLower());
    EXPECT_NE(mac, "000000000000");
    // QHostAddress reports an unknown protocol for a text it can't parse, so this also rules out
    // an empty or malformed address.
    EXPECT_EQ(QHostAddress(helmstead::hostIpv4()).protocol(), QAbstractSocket::IPv4Protocol);
}

TEST(SignInHttp, TheBodyIsDecodedByItsCharsetElseUtf8) {
    pagekit::HttpReply r;
    r.body = QByteArray::fromHex("c7ebc4facfc8b5c7c2bc");
    r.contentType = "text/plain;charset=gbk";
    EXPECT_EQ(r.text(), u("请您先登录"));
    r.body = u("请您先登录").toUtf8();
    r.contentType = "application/json";
    EXPECT_EQ(r.text(), u("请您先登录"));
}
