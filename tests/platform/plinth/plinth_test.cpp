/*
 * Tests the layer between a feature and its host: token and answer values, the FunctionObject that
 * forwards calls, two hosts, and the loading of an entry plugin. FunctionObject passes its calls
 * to the services set on it or to those installed for the whole process, so tests that touch the
 * installed ones set them back to null. The scripted host replays prepared answers and logs calls,
 * while the local host issues tokens and counts down uses. One four-thread helper drives both
 * hosts.
 */
#include "entryplugin.h"
#include "failure.h"
#include "functionobject.h"
#include "hostvalue.h"
#include "localhost.h"
#include "scriptedhost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

using namespace plinth;
using Op = ScriptedHost::Op;

static QString u(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(Truthiness, TokenKinds) {
    // A failed token counts as true although it is no usable token, so truthy() alone does not
    // tell success. isEmpty holds for both the empty text and none, isEmptyText just for the empty
    // text.
    const struct { Token token; bool truthy; bool empty; bool emptyText; } cases[] = {
        {Token(QString()), false, true, true},
        {Token(QStringLiteral("0")), true, false, false},
        {Token(QStringLiteral(" ")), true, false, false},
        {Token(QStringLiteral("abc")), true, false, false},
        {Token::failed(), true, false, false},
        {Token::none(), false, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.token.truthy(), c.truthy) << c.token.masked().toStdString();
        EXPECT_EQ(bool(c.token), c.truthy);
        EXPECT_EQ(c.token.isEmpty(), c.empty);
        EXPECT_EQ(c.token.isEmptyText(), c.emptyText);
    }
    // A failed token is shown as "-1" but is a kind of its own, so a token whose text happens to
    // be "-1" is not taken for it.
    EXPECT_NE(Token::failed(), Token(QStringLiteral("-1")));
    EXPECT_NE(Token::none(), Token(QString()));
}

TEST(Truthiness, HostAnswerKinds) {
    // number() answers for numbers and booleans, while wholeNumber() also reads text and ignores
    // blanks around it: " 42 " has no number but the whole number 42. The text "0" is true because
    // it is not empty, the number 0 is false.
    const struct {
        HostAnswer a;
        bool truthy;
        const char* text;
        std::optional<int64_t> number;
        std::optional<int64_t> whole;
    } cases[] = {
        {HostAnswer(), false, "None", std::nullopt, std::nullopt},
        {HostAnswer::fromBool(false), false, "False", 0, 0},
        {HostAnswer::fromBool(true), true, "True", 1, 1},
        {HostAnswer::fromNumber(0), false, "0", 0, 0},
        {HostAnswer::fromNumber(57), true, "57", 57, 57},
        {HostAnswer::fromNumber(-1), true, "-1", -1, -1},
        {HostAnswer::fromText(""), false, "", std::nullopt, std::nullopt},
        {HostAnswer::fromText("0"), true, "0", std::nullopt, 0},
        {HostAnswer::fromText(" 42 "), true, " 42 ", std::nullopt, 42},
        {HostAnswer::fromText("abc"), true, "abc", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.a.truthy(), c.truthy);
        EXPECT_EQ(bool(c.a), c.truthy);
        EXPECT_EQ(c.a.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(c.a.number(), c.number);
        EXPECT_EQ(c.a.wholeNumber(), c.whole);
    }
    // Equality compares the kind as well as the value, although true and 1 give the same number.
    EXPECT_NE(HostAnswer::fromBool(true), HostAnswer::fromNumber(1));
    EXPECT_NE(HostAnswer::fromText("5"), HostAnswer::fromNumber(5));
}

TEST(Masking, SecretsNeverShowWhole) {
    // Up to eleven characters nothing is shown. From twelve on, the first two and last two remain:
    // "abcdefghijkl" becomes "ab****kl". The number of stars is fixed, so the length does not
    // show.
    const struct { const char* secret; const char* masked; } cases[] = {
        {"", ""},
        {"short", "****"},
        {"elevenchars", "****"},
        {"abcdefghijkl", "ab****kl"},
        {"eyJhbGciOiJIUzI1NiJ9.payload.sig", "ey****ig"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskSecret(u(c.secret)), u(c.masked)) << c.secret;
    // The failed and none markers hold no secret, so they are written out to stay recognisable in
    // a log.
    EXPECT_EQ(Token::failed().masked(), "-1");
    EXPECT_EQ(Token::none().masked(), "None");
    EXPECT_EQ(Token(QStringLiteral("abcdefghijkl")).masked(), "ab****kl");
}

TEST(FunctionObjectTest, WithoutServicesThrowsHostError) {
    // Clears whatever is installed for the process. The object has no services of its own either,
    // so the call has nowhere to go.
    installHostServices(nullptr);
    FunctionObject f;
    try {
        f.CheckToken(Token(QStringLiteral("t")));
        FAIL() << "no throw";
    } catch (const std::exception& e) {
        EXPECT_EQ(common::errorText(e), u("宿主服务未安装"));
    }
}

TEST(FunctionObjectTest, ForwardsArgumentsInOrder) {
    auto host = std::make_shared<ScriptedHost>();
    FunctionObject f;
    f.setHostServices(host);
    // Each operation gets a different answer, so a call forwarded to the wrong one would show.
    host->answer(Op::CheckToken, HostAnswer::fromBool(false));
    host->answer(Op::GetFunNum, HostAnswer::fromText("12"));
    host->answer(Op::GetFunctionToken, HostAnswer::fromText("svc"));
    host->answer(Op::EachFunctionNum, HostAnswer::fromNumber(11));

    const Token tok(QStringLiteral("tok"));
    EXPECT_EQ(f.CheckToken(tok), HostAnswer::fromBool(false));
    // The text "12" comes back as text; forwarding does not turn it into a number.
    EXPECT_EQ(f.GetFunNum("OCR", tok), HostAnswer::fromText("12"));
    EXPECT_EQ(f.GetFunctionToken(tok, 4), "svc");
    EXPECT_EQ(f.EachFunctionNum("OCR", tok), HostAnswer::fromNumber(11));
    f.FunctionLog(316, Token::failed(), "{\"img_path\": \"a\"}", 1, 1, "2024-01-02 03:04:05",
                  "2024-01-02 03:04:06", u("备注"));

    const auto calls = host->calls();
    // The entries are read by index below, so a wrong count has to end the test here. The order is
    // that of the calls above, with the usage record last.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[1].kind, "OCR");
    EXPECT_EQ(calls[2].number, 4);
    EXPECT_EQ(calls[3].token, tok);
    const UsageRecord& r = calls[4].record;
    EXPECT_EQ(r.functionNumber, 316);
    EXPECT_EQ(r.token, Token::failed());
    EXPECT_EQ(r.params, "{\"img_path\": \"a\"}");
    EXPECT_EQ(r.success, 1);
    EXPECT_EQ(r.count, 1);
    // Start and end differ by a second, so swapped arguments would be noticed.
    EXPECT_EQ(r.startTime, "2024-01-02 03:04:05");
    EXPECT_EQ(r.endTime, "2024-01-02 03:04:06");
    EXPECT_EQ(r.note, u("备注"));
}

TEST(FunctionObjectTest, InstalledServicesServeEveryObject) {
    auto host = std::make_shared<ScriptedHost>();
    installHostServices(host);
    // Neither object is given services of its own, so both fall back on the installed host, which
    // then counts two calls.
    FunctionObject a, b;
    EXPECT_TRUE(a.CheckToken(Token(QStringLiteral("x"))));
    EXPECT_TRUE(b.CheckToken(Token(QStringLiteral("y"))));
    EXPECT_EQ(host->callCount(Op::CheckToken), 2);
    // Removed again so that later tests do not reach this host.
    installHostServices(nullptr);
}

TEST(ScriptedHostTest, QueueThenStandingStepsWithExactThrows) {
    ScriptedHost host;
    const Token tok(QStringLiteral("t"));
    // CheckToken has a queue of two steps, a throw and then "0"; after them its standing answer
    // applies. GetFunNum has no queue, just a standing failure, and so throws on each call.
    host.fail(Op::CheckToken, u("套接字操作尝试一个无法连接的主机"));
    host.answer(Op::CheckToken, HostAnswer::fromText("0"));
    host.failAlways(Op::GetFunNum, u("服务器错误"));

    try {
        host.CheckToken(tok);
        FAIL() << "no throw";
    } catch (const HostError& e) {
        EXPECT_EQ(e.text(), u("套接字操作尝试一个无法连接的主机"));
        // The same message must be available as QString and, through what(), as UTF-8.
        EXPECT_EQ(QString::fromUtf8(e.what()), u("套接字操作尝试一个无法连接的主机"));
    }
    EXPECT_TRUE(host.CheckToken(tok));  // "0" is a non-empty text
    EXPECT_EQ(host.CheckToken(tok), HostAnswer::fromBool(true));  // standing step
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(host.GetFunNum("OCR", tok), HostError);
    // Nothing was scripted for these two operations, so their built-in standing answers come back:
    // an empty text and 0.
    EXPECT_EQ(host.GetFunctionToken(tok, 4), "");
    EXPECT_EQ(host.EachFunctionNum("OCR", tok), HostAnswer::fromNumber(0));
    EXPECT_EQ(host.callCount(Op::CheckToken), 3);
    EXPECT_EQ(host.callCount(Op::GetFunNum), 2);  // a throwing call is logged too
    // Both queued steps are used up; the standing answer does not count as pending.
    EXPECT_EQ(host.pending(Op::CheckToken), 0);
}

// Four recognition threads at once, as a run makes them.
template <class Host>
static std::vector<int64_t> fourThreadsEachFunctionNum(Host& host, const Token& tok) {
    // Each thread appends to its own inner vector and the outer one keeps its size, so the
    // collecting needs no lock. The host is the object under contention.
    std::vector<std::vector<int64_t>> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Four threads with 250 calls each make 1000 answers. The result is read without a
            // check, so the host must answer with a number or boolean.
            for (int i = 0; i < 250; ++i)
                seen[t].push_back(*host.EachFunctionNum("OCR", tok).number());
        });
    // All threads must have ended before their vectors are read.
    for (auto& th : threads)
        th.join();
    std::vector<int64_t> all;
    for (const auto& s : seen)
        all.insert(all.end(), s.begin(), s.end());
    // The order between threads is not fixed. Once sorted, an answer given twice or lost shows as
    // a difference from 0 to 999.
    std::sort(all.begin(), all.end());
    return all;
}

static std::vector<int64_t> zeroTo999() {
    std::vector<int64_t> v(1000);
    for (int i = 0; i < 1000; ++i)
        v[i] = i;
    return v;
}

TEST(ScriptedHostTest, FourThreadsTakeEveryQueuedAnswerOnce) {
    ScriptedHost host;
    // Queued from 999 down to 0, the same order in which a countdown from 1000 would answer.
    for (int n = 999; n >= 0; --n)
        host.answer(Op::EachFunctionNum, HostAnswer::fromNumber(n));
    EXPECT_EQ(fourThreadsEachFunctionNum(host, Token(QStringLiteral("t"))), zeroTo999());
    EXPECT_EQ(host.pending(Op::EachFunctionNum), 0);
    EXPECT_EQ(host.callCount(Op::EachFunctionNum), 1000);
}

class LocalHostTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The folder in this path has a Chinese name and is not created here, so the host has to make
    // it before writing.
    QString log() const { return dir.filePath(u("日志/usage.txt")); }
};

TEST_F(LocalHostTest, FourThreadsCountDownToZeroSeeingEveryCountOnce) {
    // A call answers with the count left after it, so starting at 1000 the answers are 999 down to
    // 0.
    LocalHost host(1000, "svc-token", log());
    const Token tok = host.issueToken();
    EXPECT_EQ(fourThreadsEachFunctionNum(host, tok), zeroTo999());
    EXPECT_EQ(host.remaining(), 0);
    // The count never goes below 0.
    EXPECT_EQ(host.EachFunctionNum("OCR", tok), HostAnswer::fromNumber(0));
}

TEST_F(LocalHostTest, AnswersOnlyTheTokensItIssued) {
    LocalHost host(7, "svc-token", log());
    const Token tok = host.issueToken();
    EXPECT_FALSE(tok.isEmpty());
    // Each issue gives a new token.
    EXPECT_NE(tok, host.issueToken());

    EXPECT_EQ(host.CheckToken(tok), HostAnswer::fromBool(true));
    // Asking for the count does not spend a use: it is still 7 here, and the EachFunctionNum call
    // below takes it to 6.
    EXPECT_EQ(host.GetFunNum("OCR", tok), HostAnswer::fromNumber(7));
    EXPECT_EQ(host.GetFunctionToken(tok, 4), "svc-token");
    EXPECT_EQ(host.EachFunctionNum("OCR", tok), HostAnswer::fromNumber(6));

    // A token the host did not issue gets false or an empty text, not an exception, and this
    // includes the failed and none markers.
    for (const Token& other : {Token(QStringLiteral("forged")), Token(QString()), Token::failed(), Token::none()}) {
        EXPECT_EQ(host.CheckToken(other), HostAnswer::fromBool(false));
        EXPECT_EQ(host.GetFunNum("OCR", other), HostAnswer::fromBool(false));
        EXPECT_EQ(host.GetFunctionToken(other, 4), "");
        EXPECT_EQ(host.EachFunctionNum("OCR", other), HostAnswer::fromBool(false));
    }
    // A valid token is not enough: the kind must also be one the host serves.
    EXPECT_EQ(host.GetFunNum("PDF", tok), HostAnswer::fromBool(false));
    // Still 6, so the refused EachFunctionNum calls have spent nothing.
    EXPECT_EQ(host.remaining(), 6);
}

TEST_F(LocalHostTest, UsageFileHoldsOneLinePerRecordWithTheTokenMasked) {
    LocalHost host(5, "svc-token", log());
    const Token tok = host.issueToken();
    FunctionObject f;
    // The host lives on the stack, so the shared pointer gets a deleter that does nothing. The
    // host is declared before f and so outlives it.
    f.setHostServices(std::shared_ptr<LocalHost>(&host, [](LocalHost*) {}));
    // The parameters are themselves JSON with quotes and backslashes, so they must be escaped when
    // put into the line and come back unchanged when it is parsed.
    f.FunctionLog(316, tok, "{\"img_path\": \"D:\\\\a\\\\0001.jpg\"}", 1, 1, "2024-05-06 07:08:09",
                  "2024-05-06 07:08:10", u("{\"TextDetections\": []}"));
    f.FunctionLog(319, Token::failed(), "{}", 0, 0, "s", "e", u("拆分文档"));

    QFile file(log());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(tok.text().toUtf8()));
    // The masked form shows two characters at each end, so the eight that follow the first two
    // must not appear either.
    EXPECT_FALSE(bytes.contains(tok.text().mid(2, 8).toUtf8()));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 3);  // two lines and what follows the last break
    // Lines end in CR LF, so splitting at the line feed leaves the carriage return, which the JSON
    // parser skips as white space.
    EXPECT_TRUE(lines[0].endsWith('\r'));
    EXPECT_TRUE(lines[2].isEmpty());

    const auto first = nlohmann::json::parse(lines[0].toStdString());
    EXPECT_EQ(first["function"], 316);
    EXPECT_EQ(QString::fromStdString(first["token"]), tok.masked());
    EXPECT_EQ(first["params"], "{\"img_path\": \"D:\\\\a\\\\0001.jpg\"}");
    EXPECT_EQ(first["success"], 1);
    EXPECT_EQ(first["start"], "2024-05-06 07:08:09");
    EXPECT_EQ(first["end"], "2024-05-06 07:08:10");
    const auto second = nlohmann::json::parse(lines[1].toStdString());
    // The failed marker is logged as "-1" and not starred out.
    EXPECT_EQ(second["token"], "-1");
    EXPECT_EQ(QString::fromStdString(second["note"]), u("拆分文档"));
}

TEST_F(LocalHostTest, UnwritableUsageFileThrowsHostError) {
    // A plain file stands where the folder would have to be, so the usage file cannot be created
    // whatever rights the user has.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LocalHost host(5, "svc", dir.filePath("blocker/usage.txt"));
    EXPECT_THROW(host.FunctionLog(UsageRecord{}), HostError);
}

TEST(EntryPlugin, HostLoadsTheEntryWithQPluginLoader) {
    // QApplication keeps references to argc and argv for its whole life, so they are static. An
    // existing instance is reused, since a process may have just one, and widgets cannot be
    // created without it.
    static int argc = 1;
    static char name[] = "plinth_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);

    QString error;
    QWidget* entry = loadEntry(PLINTH_TEST_PLUGIN, nullptr, Token(QStringLiteral("tok")), &error);
    ASSERT_NE(entry, nullptr) << error.toStdString();
    FunctionObject* f = functionObjectOf(entry);
    // The plugin hands back a plain QWidget; the FunctionObject part must be found in it before
    // the host can pass on a token.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FunctionName, u("测试入口"));
    f->set_Fun_token(Token::failed());
    delete entry;

    // A plugin that cannot be loaded gives a null pointer and an error text, not an exception.
    EXPECT_EQ(loadEntry(QStringLiteral("/nonexistent/plugin.so"), nullptr, Token(), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}
