// The loopback service: scripted replies per route, the request log, and
// the sign-in peer's checks.
#include "account_service.h"

#include "passhash.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <thread>

using account_service::AccountService;
using account_service::Reply;

namespace {

// The port is asked from the running service, so tests need no fixed one. The ten-second read
// timeout makes a reply that never comes fail the test instead of hanging it.
httplib::Client clientOf(const AccountService& service) {
    httplib::Client c("127.0.0.1", service.port());
    c.set_read_timeout(10, 0);
    return c;
}

}  // namespace

TEST(AccountService, QueuedRepliesThenTheStandingOneThen404) {
    AccountService service;
    // The two queued replies are used up in order: 503 first, then the JSON. From the third GET on
    // the standing reply answers, and it is not used up.
    service.reply("GET", "/a", Reply::text("first", 503));
    service.reply("GET", "/a", Reply::json({{"n", 2}}));
    service.replyAlways("GET", "/a", Reply::text("always"));
    // The method "*" stands for whatever method comes, which is why both DELETE and PUT get the
    // 204 below.
    service.replyAlways("*", "/any", Reply::text("", 204, ""));
    auto c = clientOf(service);

    auto r1 = c.Get("/a");
    // The result is empty when the connection itself failed, and reading through it would then be
    // undefined, so this has to be an ASSERT.
    ASSERT_TRUE(r1);
    EXPECT_EQ(r1->status, 503);
    EXPECT_EQ(r1->body, "first");
    auto r2 = c.Get("/a");
    EXPECT_EQ(r2->body, "{\"n\":2}");
    EXPECT_EQ(r2->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(c.Get("/a")->body, "always");
    EXPECT_EQ(c.Get("/a")->body, "always");
    EXPECT_EQ(c.Post("/a", "", "text/plain")->status, 404);  // the route is GET only
    EXPECT_EQ(c.Delete("/any")->status, 204);
    EXPECT_EQ(c.Put("/any", "x", "text/plain")->status, 204);
    EXPECT_EQ(c.Get("/nowhere")->status, 404);
}

TEST(AccountService, EveryRequestIsRecordedWithHeadersBodyAndQuery) {
    AccountService service;
    service.replyAlways("POST", "/p", Reply::text("ok"));
    auto c = clientOf(service);
    httplib::Headers h{{"X-Probe", "one"}, {"Authorization", "bearer abc"}};
    ASSERT_TRUE(c.Post("/p?x=1&y=%E4%B8%AD", h, "body\0bytes", "application/octet-stream"));
    // No route matches this path, yet the request must still be logged: the log below holds two
    // entries.
    c.Get("/nowhere");

    const auto all = service.requests();
    ASSERT_EQ(all.size(), 2u);
    const auto& p = all[0];
    EXPECT_EQ(p.method, "POST");
    EXPECT_EQ(p.path, "/p");
    // The query is cut off the path and kept as sent, with its percent escapes undecoded.
    EXPECT_EQ(p.query, "x=1&y=%E4%B8%AD");
    // The header was sent as "X-Probe", so the lookup has to ignore case.
    EXPECT_EQ(p.header("x-probe").value_or(""), "one");
    EXPECT_EQ(p.header("Authorization").value_or(""), "bearer abc");
    EXPECT_EQ(p.header("Content-Type").value_or(""), "application/octet-stream");
    EXPECT_FALSE(p.header("Cookie").has_value());
    // The httplib server adds the addresses and ports of both ends to the request headers under
    // these prefixes. The log should hold just what the client sent.
    for (const auto& [name, value] : p.headers)
        EXPECT_FALSE(name.startsWith("REMOTE_") || name.startsWith("LOCAL_")) << name.toStdString();
    EXPECT_EQ(p.body, QByteArray("body"));  // the C string literal ends at its NUL
    EXPECT_EQ(all[1].method, "GET");
    // Equal times are allowed, as two quick requests can fall within the same millisecond.
    EXPECT_LE(all[0].atMs, all[1].atMs);
    // The filter takes a method and a path, and "*" matches whatever method was used, as it does
    // for routes.
    EXPECT_EQ(service.requests("POST", "/p").size(), 1u);
    EXPECT_EQ(service.requests("*", "/nowhere").size(), 1u);
    service.clearRequests();
    EXPECT_TRUE(service.requests().empty());
}

TEST(AccountService, HandlersSeeTheRequestAndDelaysAreKept) {
    AccountService service;
    // The reply is computed from the request, so the echoed method and body show that the handler
    // got the real values. It also sets its own status and an extra header.
    service.handle("*", "/echo", [](const account_service::Request& r) {
        Reply out = Reply::text(r.method.toUtf8() + " " + r.body, 201);
        out.headers.emplace_back("X-Seen", "yes");
        return out;
    });
    Reply slow = Reply::text("late");
    slow.delayMs = 200;
    service.reply("GET", "/slow", slow);
    // The thrown value is an int, not a std::exception, so a handler for std::exception alone
    // would miss it. The service has to answer 500 and go on serving the requests after it.
    service.handle("GET", "/throws", [](const account_service::Request&) -> Reply { throw 1; });
    auto c = clientOf(service);

    auto e = c.Post("/echo", "hi", "text/plain");
    EXPECT_EQ(e->status, 201);
    EXPECT_EQ(e->body, "POST hi");
    EXPECT_EQ(e->get_header_value("X-Seen"), "yes");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.Get("/slow")->body, "late");
    // The limit is 10 ms under the 200 ms delay, to leave room for timer inaccuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(190));
    EXPECT_EQ(c.Get("/throws")->status, 500);

    // The route does not exist yet, so this is a 404. It is added while the service is running and
    // must take effect for the next request.
    auto r = c.Get("/r");
    EXPECT_EQ(r->status, 404);
    service.reply("GET", "/r", Reply::redirect("http://elsewhere/x"));
    auto moved = c.Get("/r");
    // The httplib client does not follow redirects unless told to, so the 302 and its Location can
    // be read here.
    EXPECT_EQ(moved->status, 302);
    EXPECT_EQ(moved->get_header_value("Location"), "http://elsewhere/x");
}

TEST(AccountService, TwoServicesListenOnDifferentPorts) {
    // Both services are alive at once, so they cannot share a port.
    AccountService a, b;
    EXPECT_GT(a.port(), 0);
    EXPECT_NE(a.port(), b.port());
    EXPECT_EQ(a.url("/x"), QString("http://127.0.0.1:%1/x").arg(a.port()));
}

TEST(AccountService, TheSignInPeerChecksTheHashAndIssuesHostTokens) {
    AccountService service;
    auto host = std::make_shared<plinth::LocalHost>(10, "svc", "");
    // The service shares this host object, so a token handed out at sign-in is one that host
    // itself recognises further down.
    service.serveSignIn("/auth/login", "/auth/funlist", host, 13800000000LL, "pw-1");
    auto c = clientOf(service);
    // Parsing throws if the answer is not JSON, so each call also checks that refusals come back
    // as JSON.
    auto post = [&](const nlohmann::json& body) {
        auto r = c.Post("/auth/login", body.dump(), "");
        return nlohmann::json::parse(r->body);
    };

    // The client sends a bcrypt hash of the password, not the password. Cost 4 is the lowest
    // bcrypt allows and keeps the test quick.
    const std::string hash = passhash::bcryptHash("pw-1", 4).toStdString();
    const auto good = post({{"telephone", 13800000000LL}, {"password", hash}});
    ASSERT_EQ(good["code"], 200);
    const std::string token = good["data"]["access_token"];
    EXPECT_TRUE(host->CheckToken(plinth::Token(QString::fromStdString(token))).truthy());

    // Each body breaks one condition: a well-formed hash of another password, the password in
    // clear, a telephone of the wrong JSON type, a missing field, and a body that is no object at
    // all.
    struct Case {
        const char* what;
        nlohmann::json body;
    } refused[] = {
        {"wrong password", {{"telephone", 13800000000LL}, {"password", passhash::bcryptHash("pw-2", 4).toStdString()}}},
        {"clear password", {{"telephone", 13800000000LL}, {"password", "pw-1"}}},
        {"telephone as text", {{"telephone", "13800000000"}, {"password", hash}}},
        {"no telephone", {{"password", hash}}},
        {"not an object", nlohmann::json::array()},
    };
    for (const auto& k : refused)
        EXPECT_EQ(post(k.body)["code"], 400) << k.what;
    // Even a body that is not JSON gets HTTP status 200; refusals are told by the code inside the
    // answer.
    EXPECT_EQ(c.Post("/auth/login", "not json", "")->status, 200);

    for (const char* method : {"GET", "POST"}) {
        httplib::Headers h{{"Authorization", "bearer " + token}};
        auto ok = std::string(method) == "GET" ? c.Get("/auth/funlist", h) : c.Post("/auth/funlist", h, "", "");
        EXPECT_EQ(nlohmann::json::parse(ok->body)["code"], 200) << method;
    }
    // The scheme must be exactly "bearer " in lower case. The last two values carry a valid token
    // but are refused for a capital B and for the missing scheme.
    for (const std::string& auth : std::vector<std::string>{"bearer nope", "Bearer " + token, token}) {
        auto no = c.Get("/auth/funlist", httplib::Headers{{"Authorization", auth}});
        EXPECT_EQ(no->status, 200);
        EXPECT_NE(no->body.find("请您先登录"), std::string::npos) << auth;
    }
}
