// The worker's direct calls of the account service, against the loopback
// account service on 127.0.0.1, which answers from a script and logs each
// request.
#include "harvestkit.h"

#include "endpoints.h"
#include "pathjoin.h"
#include "sqlitedb.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "account_service.h"

using account_service::AccountService;
using account_service::Reply;
using harvestkit::drainEvents;
using harvestkit::HarvestTest;

// Exercises checkToken and checkOcrNum against a scripted local service. The helper worker()
// builds the page, writes an endpoint table and returns a worker that looks it up; checkToken
// posts to the address under "commit", checkOcrNum to the one under "commitocr". Outcomes are read
// from the service's request log, the recorded signals, the page and the worker's own values.
// Where signals or widgets are checked, drainEvents runs first. Tests that loop over cases release
// worker, recorder and page at the end of each round.
class AccountTest : public HarvestTest {
protected:
    // "<tmp>/mod/TextHarvest" as the module folder: url.db in "<tmp>/mod/database".
    std::unique_ptr<TextHarvest::NowThread> worker(const std::vector<std::pair<QString, QString>>& rows) {
        makePage();
        const QString db = path("mod/database/url.db");
        QDir().mkpath(path("mod/database"));
        // Tests that loop call this once per case, and creating the table would fail if the last
        // case's file were still there.
        QFile::remove(db);
        {
            // The block closes the connection before the worker opens the same file.
            sqlitedb::Connection c(db, sqlitedb::Connection::Mode::OpenOrCreate);
            c.run("create table urldb(url_name text, url text)");
            for (const auto& r : rows)
                c.run("insert into urldb values (?, ?)", {r.first, r.second});
        }
        // The 5 is the starting OCR count, which failed requests must leave as it is.
        auto w = makeWorker(path("p"), 5);
        w->moduleFolder = path("mod/TextHarvest");
        return w;
    }
};

TEST_F(AccountTest, TheEndpointTableIsDerivedAndAMissingOneStopsTheRun) {
    makePage();
    auto w = makeWorker(path("p"), 5);
    w->moduleFolder = path("nowhere/TextHarvest");
    page->pushButton->setEnabled(false);
    EXPECT_FALSE(w->checkToken());
    EXPECT_FALSE(w->checkOcrNum());
    drainEvents();
    EXPECT_EQ(w->urldb, common::joinPath(path("nowhere/database"), "url.db"));
    // A code value that is not truthy is the mark of a stopped run; caught request failures leave
    // it truthy.
    EXPECT_FALSE(w->codeValue().truthy());
    // Each of the two calls reports the missing table for itself, hence the message twice.
    EXPECT_EQ(rec->named("signal1"), (QStringList{"保存URl表不存在", "保存URl表不存在"}));
    EXPECT_TRUE(page->QtextEdit->toPlainText().startsWith("保存URl表不存在"));
    EXPECT_TRUE(page->pushButton->isEnabled());
    // Looking for the table must not create it, as opening a missing SQLite file for writing
    // could.
    EXPECT_FALSE(QFileInfo::exists(w->urldb));
}

TEST_F(AccountTest, ATableWithoutTheKeySendsNothing) {
    AccountService service;
    auto w = worker({{"login_url", service.url("/login")}});
    // The table exists but holds neither key. That counts as nothing to send, not as a failure, so
    // both calls return true and no signal is recorded.
    EXPECT_TRUE(w->checkToken());
    EXPECT_TRUE(w->checkOcrNum());
    drainEvents();
    EXPECT_TRUE(service.requests().empty());
    EXPECT_TRUE(w->codeValue().truthy());
    EXPECT_TRUE(rec->events.isEmpty());
}

TEST_F(AccountTest, TheReportsBodyAndHeaders) {
    AccountService service;
    service.reply("POST", "/commit", Reply::json({{"ok", 1}}));
    auto w = worker({{"commit", service.url("/commit")}});
    w->checkToken();
    const auto log = service.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/commit");
    EXPECT_EQ(log[0].body, "{\"id\": 4, \"comments\": \"\\u3010OCR\\u6267\\u884c\\u8fd4\\u56de\\u3011:\", \"pid\": 0}");
    EXPECT_EQ(log[0].header("token"), QString("T-worker"));
    // The body is JSON, but no Content-Type header goes with it.
    EXPECT_FALSE(log[0].header("Content-Type"));
}

TEST_F(AccountTest, RetriesAfterStatusesOtherThan200) {
    Reply redirect = Reply::redirect("/stolen");
    // A JSON body gets the redirect past parsing, so that its status alone decides about the
    // retries.
    redirect.body = "{}";
    struct Case {
        const char* name;
        std::vector<Reply> answers;
        // The first request plus at most three retries: 500, 502, 200 makes three requests, and
        // four answers without a 200 make four and raise child_token_signal. Only the first answer
        // has to be JSON; an empty retry body does no harm, while "<html>" as the first answer
        // ends the call with no retry.
        size_t requests;
        bool childToken;
    } cases[] = {
        {"200 at once", {Reply::text("{}", 200)}, 1, false},
        {"200 at retry 1", {Reply::text("{}", 500), Reply::text("", 502), Reply::text("", 200)}, 3, false},
        {"never 200", {Reply::text("{}", 500), Reply::text("", 500), Reply::text("", 401), Reply::text("", 403)}, 4, true},
        {"a redirect is not followed", {redirect, redirect, redirect, redirect}, 4, true},
        {"not JSON: caught, no retry", {Reply::text("<html>", 500, "text/html")}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountService service;
        for (const Reply& r : c.answers)
            service.reply("POST", "/commit", r);
        auto w = worker({{"commit", service.url("/commit")}});
        w->checkToken();
        drainEvents();
        const auto log = service.requests();
        EXPECT_EQ(log.size(), c.requests);
        for (const auto& r : log)
            EXPECT_EQ(r.path, "/commit");  // never "/stolen"
        EXPECT_EQ(rec->named("child_token_signal").size(), c.childToken ? 1 : 0);
        EXPECT_EQ(w->codeValue().truthy(), !c.childToken);
        // The worker goes before the recorder and the page, and page is cleared so that no pointer
        // to the old page is left for the next round.
        w.reset();
        rec.reset();
        ownedPage.reset();
        page = nullptr;
    }
}

TEST_F(AccountTest, TheRemainingCountIsStoredBeforeTheRetries) {
    struct Case {
        std::string reply;
        int status;
        // Numbers are cut to whole ones, 12.7 to 12, and a string must itself be a whole number:
        // "34" passes, "3.5" is a caught failure.
        const char* shown;  // null: a caught failure
    } cases[] = {
        {"{\"data\": {\"n_ocr\": 12}}", 200, "12"},
        {"{\"data\": {\"n_ocr\": 12.7}}", 200, "12"},
        {"{\"data\": {\"n_ocr\": \"34\"}}", 200, "34"},
        {"{\"data\": {\"n_ocr\": 9}}", 500, "9"},
        {"{\"data\": {}}", 200, nullptr},
        {"{\"data\": {\"n_ocr\": \"3.5\"}}", 200, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        AccountService service;
        service.reply("POST", "/ocr", Reply::text(QByteArray::fromStdString(c.reply), c.status, "application/json"));
        // Used only when the first answer was not 200. Its empty body carries no count, so the 9
        // shown in that case must come from the first answer.
        service.reply("POST", "/ocr", Reply::text("", 200));
        auto w = worker({{"commitocr", service.url("/ocr")}});
        w->checkOcrNum();
        drainEvents();
        const auto log = service.requests();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].body, "{\"id\": 4, \"comments\": \"\\u83b7\\u53d6OCr\\u6570\\u91cf\", \"pid\": 0}");
        // One request after a 200 or a caught failure; the 500 case adds the one retry that gets
        // the 200.
        EXPECT_EQ(log.size(), c.status == 200 || !c.shown ? 1u : 2u);
        if (c.shown) {
            EXPECT_EQ(rec->named("Ocr_signal"), QStringList{c.shown});
            EXPECT_EQ(page->ocrEdit->text(), c.shown);
            EXPECT_EQ(w->ocrNum().text(), c.shown);
        } else {
            EXPECT_TRUE(rec->named("Ocr_signal").isEmpty());
            // The starting count stays when the answer gives none.
            EXPECT_EQ(w->ocrNum().text(), "5");
        }
        w.reset();
        rec.reset();
        ownedPage.reset();
        page = nullptr;
    }
}

TEST_F(AccountTest, NoAnswerWithinTheLimitIsACaughtFailure) {
    makePage();
    // Nothing is expected to listen on port 1, so no answer arrives. checkToken still returns true
    // and the run is not stopped.
    auto w = worker({{"commit", "http://127.0.0.1:1/commit"}});
    EXPECT_TRUE(w->checkToken());
    EXPECT_TRUE(w->codeValue().truthy());
}

// A token that would end its header line is refused before anything is
// sent: it cannot add headers of its own to the request.
TEST_F(AccountTest, ATokenWithALineBreakSendsNothing) {
    // Both CR LF and a bare LF have to be refused.
    for (const char* token : {"T\r\nX-Injected: 1", "T\nX-Injected: 1"}) {
        SCOPED_TRACE(token);
        AccountService service;
        // The service would answer with success, so a request that did go out would appear in its
        // log.
        service.reply("POST", "/commit", Reply::json({{"ok", 1}}));
        auto w = worker({{"commit", service.url("/commit")}});
        w->token = plinth::Token(QString::fromUtf8(token));
        EXPECT_TRUE(w->checkToken());
        drainEvents();
        for (const auto& r : service.requests())
            EXPECT_FALSE(r.header("X-Injected"));
        EXPECT_TRUE(service.requests().empty());
        // The refusal is handled like any caught failure: the run goes on.
        EXPECT_TRUE(w->codeValue().truthy());
        w.reset();
        rec.reset();
        ownedPage.reset();
        page = nullptr;
    }
}
