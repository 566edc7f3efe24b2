// The worker's direct calls of the account service, against a loopback
// service on 127.0.0.1 that answers from a script and logs each request.
#include "harvestkit.h"

#include "endpoints.h"
#include "pathjoin.h"
#include "sqlitedb.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <httplib.h>

#include <mutex>
#include <thread>

using harvestkit::drainEvents;
using harvestkit::HarvestTest;

namespace {

struct Request {
    std::string path, body;
    httplib::Headers headers;
};

// The account service: each POST takes the next scripted answer.
class FakeService {
public:
    struct Answer {
        int status;
        std::string body;
        std::string location;
    };
    explicit FakeService(std::vector<Answer> answers) : answers_(std::move(answers)) {
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> hold(lock_);
            log_.push_back({req.path, req.body, req.headers});
            const Answer a = answers_.empty() ? Answer{200, "{}", ""} : answers_.front();
            if (!answers_.empty())
                answers_.erase(answers_.begin());
            res.status = a.status;
            if (!a.location.empty())
                res.set_header("Location", a.location);
            res.set_content(a.body, "application/json");
        };
        server_.Post(R"(/.*)", handle);
        server_.Get(R"(/.*)", handle);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeService() {
        server_.stop();
        thread_.join();
    }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }
    std::vector<Request> log() {
        std::lock_guard<std::mutex> hold(lock_);
        return log_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex lock_;
    std::vector<Answer> answers_;
    std::vector<Request> log_;
};

}  // namespace

class AccountTest : public HarvestTest {
protected:
    // "<tmp>/mod/TextHarvest" as the module folder: url.db in "<tmp>/mod/database".
    std::unique_ptr<TextHarvest::NowThread> worker(const std::vector<std::pair<QString, QString>>& rows) {
        makePage();
        const QString db = path("mod/database/url.db");
        QDir().mkpath(path("mod/database"));
        QFile::remove(db);
        {
            sqlitedb::Connection c(db, sqlitedb::Connection::Mode::OpenOrCreate);
            c.run("create table urldb(url_name text, url text)");
            for (const auto& r : rows)
                c.run("insert into urldb values (?, ?)", {r.first, r.second});
        }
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
    EXPECT_FALSE(w->codeValue().truthy());
    EXPECT_EQ(rec->named("signal1"), (QStringList{"保存URl表不存在", "保存URl表不存在"}));
    EXPECT_TRUE(page->QtextEdit->toPlainText().startsWith("保存URl表不存在"));
    EXPECT_TRUE(page->pushButton->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(w->urldb));
}

TEST_F(AccountTest, ATableWithoutTheKeySendsNothing) {
    FakeService service({});
    auto w = worker({{"login_url", service.url("/login")}});
    EXPECT_TRUE(w->checkToken());
    EXPECT_TRUE(w->checkOcrNum());
    drainEvents();
    EXPECT_TRUE(service.log().empty());
    EXPECT_TRUE(w->codeValue().truthy());
    EXPECT_TRUE(rec->events.isEmpty());
}

TEST_F(AccountTest, TheReportsBodyAndHeaders) {
    FakeService service({{200, "{\"ok\": 1}", ""}});
    auto w = worker({{"commit", service.url("/commit")}});
    w->checkToken();
    const auto log = service.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "/commit");
    EXPECT_EQ(log[0].body, "{\"id\": 4, \"comments\": \"\\u3010OCR\\u6267\\u884c\\u8fd4\\u56de\\u3011:\", \"pid\": 0}");
    EXPECT_EQ(log[0].headers.find("token")->second, "T-worker");
    EXPECT_EQ(log[0].headers.count("Content-Type"), 0u);
}

TEST_F(AccountTest, RetriesAfterStatusesOtherThan200) {
    struct Case {
        const char* name;
        std::vector<FakeService::Answer> answers;
        size_t requests;
        bool childToken;
    } cases[] = {
        {"200 at once", {{200, "{}", ""}}, 1, false},
        {"200 at retry 1", {{500, "{}", ""}, {502, "", ""}, {200, "", ""}}, 3, false},
        {"never 200", {{500, "{}", ""}, {500, "", ""}, {401, "", ""}, {403, "", ""}}, 4, true},
        {"a redirect is not followed", {{302, "{}", "/stolen"}, {302, "", "/stolen"}, {302, "", "/stolen"}, {302, "", "/stolen"}}, 4, true},
        {"not JSON: caught, no retry", {{500, "<html>", ""}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService service(c.answers);
        auto w = worker({{"commit", service.url("/commit")}});
        w->checkToken();
        drainEvents();
        const auto log = service.log();
        EXPECT_EQ(log.size(), c.requests);
        for (const auto& r : log)
            EXPECT_EQ(r.path, "/commit");
        EXPECT_EQ(rec->named("child_token_signal").size(), c.childToken ? 1 : 0);
        EXPECT_EQ(w->codeValue().truthy(), !c.childToken);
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
        FakeService service({{c.status, c.reply, ""}, {200, "", ""}});
        auto w = worker({{"commitocr", service.url("/ocr")}});
        w->checkOcrNum();
        drainEvents();
        const auto log = service.log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].body, "{\"id\": 4, \"comments\": \"\\u83b7\\u53d6OCr\\u6570\\u91cf\", \"pid\": 0}");
        EXPECT_EQ(log.size(), c.status == 200 || !c.shown ? 1u : 2u);
        if (c.shown) {
            EXPECT_EQ(rec->named("Ocr_signal"), QStringList{c.shown});
            EXPECT_EQ(page->ocrEdit->text(), c.shown);
            EXPECT_EQ(w->ocrNum().text(), c.shown);
        } else {
            EXPECT_TRUE(rec->named("Ocr_signal").isEmpty());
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
    auto w = worker({{"commit", "http://127.0.0.1:1/commit"}});
    EXPECT_TRUE(w->checkToken());
    EXPECT_TRUE(w->codeValue().truthy());
}
