// Whole loads through the page: the walk, the pairing, the progress, the
// endings, the usage record, and a start while the last record is sent.
#include "stashfixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace stashtest;
using Op = plinth::ScriptedHost::Op;

namespace {

// Adds a marker table to the page fixture. A load that ends early must leave the marker row, while
// one that gets as far as inserting replaces it.
class Load : public PageFixture {
protected:
    // A previous table with one row, to tell whether a load touched it.
    void previousTable() {
        textvault::recreateTable();
        sqlitedb::Connection db(textvault::workingDbPath(), sqlitedb::Connection::Mode::OpenOnly);
        textvault::insertRow(db, "old", "old", "0001", "1", "1.0");
    }
    // True only if the marker is the sole row, so an added row counts as a change just as a lost
    // one does.
    bool previousKept() const { return rows().size() == 1 && rows()[0][0] == "old"; }
};

// The path without its ending, which is what a picture and its result file must share to pair up:
// cut 5 for ".json", 4 for ".jpg", so "a/0001.json" gives "a/0001".
QString key(const QString& path, int cut) { return path.left(path.size() - cut); }

}  // namespace

// Runs one load per tree and compares everything the page shows afterwards. Trees that fail the
// pairing never reach the table, so there the marker row stays, the frame is black and no progress
// is reported.
TEST_F(Load, TreesEndTheirOwnWay) {
    const QByteArray one = resultJson({{"t", "90"}});
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, QByteArray>> files;  // under the picture folder
        const char* root;      // the picture folder, relative to it ("" = itself; "-" = the empty text)
        QStringList log;       // the log box, line by line
        std::vector<double> progress;
        QString frame;
        int rows;              // -1: the previous table stays
        bool complete;
    };
    const QString sep = QDir::separator();
    // The log names files with the platform's separators, so expected paths are converted the same
    // way.
    const auto p = [&](const char* rel) { return pics(u(rel)).replace('/', sep); };
    // Surplus result files are listed before surplus pictures, each group in walk order. Progress
    // runs in steps of one file: three files give 0, 1/3 and 2/3, then 1.1 instead of 3/3 as the
    // mark of a complete load. If the second of three stops the load, the list ends at 1/3, the
    // frame is red and the first file's row remains. An empty last entry in `log` stands for a
    // closing line break, which complete loads don't have.
    const std::vector<Case> cases = {
        {"missing root", {}, "none", {u("文件路径不存在!"), ""}, {}, kBlack, -1, false},
        {"empty folder text", {}, "-", {u("文件路径不存在!"), ""}, {}, kBlack, -1, false},
        {"root a file", {{"f.txt", "x"}}, "f.txt", {u("隔页保存位置中没有隔页！"), ""}, {}, kBlack, -1, false},
        {"no files at all", {{"sub/.keep", ""}}, "", {u("隔页保存位置中没有隔页！"), ""}, {}, kBlack, -1, false},
        {"pictures only",
         {{"b/0002.jpg", "j"}, {"b/0001.jpg", "j"}},
         "",
         {u("JPG文件多余，其文件名为:") + key(p("b/0001.jpg"), 4) + ".jpg",
          u("JPG文件多余，其文件名为:") + key(p("b/0002.jpg"), 4) + ".jpg", ""},
         {},
         kBlack,
         -1,
         false},
        {"equal names in two folders",
         {{"a/0001.jpg", "j"}, {"b/0001.json", one}},
         "",
         {u("JSON文件多余，其文件名为:") + key(p("b/0001.json"), 5) + ".json",
          u("JPG文件多余，其文件名为:") + key(p("a/0001.jpg"), 4) + ".jpg", ""},
         {},
         kBlack,
         -1,
         false},
        {"upper-case endings are no files of ours",
         {{"a/0001.JPG", "j"}, {"a/0001.json", one}, {"a/0002.JSON", one}},
         "",
         {u("JSON文件多余，其文件名为:") + key(p("a/0001.json"), 5) + ".json", ""},
         {},
         kBlack,
         -1,
         false},
        {"a name with .json and .jpg is a result file",
         {{"a/0001.jpg.json", one}, {"a/0001.jpg.jpg", "j"}},
         "",
         {u("数量相同开始下一步"), u("正在插入数据库"), u("插入数据库执行完成")},
         {0, 1.1},
         kGreen,
         1,
         true},
        {"three files at every depth",
         {{"0009.jpg", "j"}, {"0009.json", one}, {"B/c/d/0001.jpg", "j"}, {"B/c/d/0001.json", one},
          {"a/0003.jpg", "j"}, {"a/0003.json", one}},
         "",
         {u("数量相同开始下一步"), u("正在插入数据库"), u("插入数据库执行完成")},
         {0, 1.0 / 3, 2.0 / 3, 1.1},
         kGreen,
         3,
         true},
        {"the second of three empty",
         {{"a/0001.jpg", "j"}, {"a/0001.json", one}, {"a/0002.jpg", "j"}, {"a/0002.json", resultJson({{"", "9"}})},
          {"a/0003.jpg", "j"}, {"a/0003.json", one}},
         "",
         {u("数量相同开始下一步"), u("正在插入数据库"),
          u("文件") + p("a/0002.json") + u("：识别结果中没有文字，已停止插入数据库！"), ""},
         {0, 1.0 / 3},
         kRed,
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty picture folder, as a leftover file would change the
        // pairing.
        QDir(pics()).removeRecursively();
        QDir().mkpath(pics());
        for (const auto& f : c.files)
            writeBytes(pics(u(f.first)), f.second);
        // "-" gives an empty text, "" the picture folder itself, and anything else a path below it
        // that need not exist.
        pictureFolder = QString(c.root) == "-" ? QString() : QString(c.root).isEmpty() ? pics() : pics(u(c.root));
        previousTable();
        // The host keeps counting across all cases, so only the difference to this number belongs
        // to the case.
        const int records = host->callCount(Op::FunctionLog);
        QSignalSpy progress(page, &ResultStash::ResultStash::ProcessBar_signal);

        load();

        QStringList expected = c.log;
        EXPECT_EQ(logBox(), expected.join('\n'));
        std::vector<double> got;
        for (const auto& args : progress)
            got.push_back(args[0].toDouble());
        // Compared exactly, without tolerance, so the expected fractions are written as divisions
        // and not as rounded decimals.
        EXPECT_EQ(got, c.progress);
        EXPECT_EQ(frame(), c.frame);
        if (c.rows < 0) {
            EXPECT_TRUE(previousKept());
        } else {
            EXPECT_EQ(int(rows().size()), c.rows);
        }
        EXPECT_EQ(!page->Finishlabel->isHidden(), c.complete);
        // The bar shows whole percent, cut off and not rounded: a stop at 1/3 leaves 33. The
        // closing 1.1 would be 110 but has to show as 100.
        EXPECT_EQ(page->ResultStashPBar->value(), c.complete ? 100 : int(got.empty() ? 0 : got.back() * 100));
        EXPECT_TRUE(page->btn2->isEnabled());
        EXPECT_EQ(page->btn2->text(), u("单步执行"));
        EXPECT_EQ(host->callCount(Op::FunctionLog) - records, c.complete ? 1 : 0);
        EXPECT_TRUE(runLog().startsWith(u("[开始处理]") + page->thread1->start_time + "\r\n"));
        // `runLog` can read the log only while it is the sole file in the folder, so each case
        // removes its own.
        QDir("log").removeRecursively();
    }
}

// Fixes the row order: a folder's own files come first, then its subfolders, sorted without regard
// to case, so "a" and "a/x" precede "B". The stems are listed in another order on purpose.
TEST_F(Load, RowsFollowTheWalkAndTheRecordCarriesTheLoad) {
    pictureFolder = work_.filePath(u("底稿图片"));
    const char* stems[] = {"0002", "0010", "B/0001", "a/0007", "a/x/0001"};
    for (const char* s : stems) {
        writeBytes(pictureFolder + "/" + s + ".jpg", "j");
        writeBytes(pictureFolder + "/" + s + ".json", resultJson({{s, "90"}}));
    }
    load();
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 5u);
    const QString folderName = u("底稿图片");
    // The first column is the name of the folder directly around the file, not the path from the
    // root: "a/x/0001" is stored as "x" and "0001". Files at the top get the picture folder's own
    // name.
    const QStringList expected[] = {{folderName, "0002"}, {folderName, "0010"}, {"a", "0007"}, {"x", "0001"},
                                    {"B", "0001"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(stored[i][0], expected[i][0]);
        EXPECT_EQ(stored[i][2], expected[i][1]);
    }
    ASSERT_EQ(host->callCount(Op::FunctionLog), 1);
    const plinth::UsageRecord r = host->calls(Op::FunctionLog)[0].record;
    EXPECT_EQ(r.functionNumber, 317);
    EXPECT_EQ(r.token, plinth::Token(u("tok-1")));
    EXPECT_EQ(r.params, "{\"FilePath\": \"" + work_.path() + "/\\u5e95\\u7a3f\\u56fe\\u7247\"}");
    EXPECT_EQ(r.success, 1);
    EXPECT_EQ(r.count, 5);
    EXPECT_EQ(r.startTime, page->startTime);
    EXPECT_EQ(r.endTime, page->thread1->endTime);
    EXPECT_EQ(r.endTime.size(), 19);
    EXPECT_EQ(r.note, u("OCR是否完成"));
    // The run log: the start line, then one success line per file.
    EXPECT_EQ(runLog().count(u("___写入数据库成功")), 5);
}

// A file that stops the load is named, with why, in the log box and in the
// run log; the files before it keep their rows.
TEST_F(Load, TheFileThatStopsTheLoadIsNamedWithWhy) {
    // The bad file always sits between two good ones. One row afterwards shows both that the first
    // was kept and that the load didn't skip ahead to the third, which would have made two.
    const struct {
        const char* name;
        QByteArray json;
        QString why;
    } cases[] = {
        {"no detections", resultJson({}), u("识别结果中没有文字")},
        {"only empty texts", resultJson({{"", "90"}, {"", "80"}}), u("识别结果中没有文字")},
        {"a Confidence of the wrong kind", resultJson({{"t", "\"97\""}}), u("第1个识别结果的Confidence类型不对")},
        {"no JSON", "{\"TextDetections\": [", u("不是有效的JSON")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(pics()).removeRecursively();
        addPair("a/0001", resultJson({{"t", "90"}}));
        addPair("a/0002", c.json);
        addPair("a/0003", resultJson({{"t", "90"}}));
        load();
        const QString stop = u("文件") + QDir::toNativeSeparators(pics("a/0002.json")) + u("：") + c.why +
                             u("，已停止插入数据库！");
        // The same sentence closes both logs, but the box ends lines with "\n" and the log file
        // with "\r\n".
        EXPECT_TRUE(logBox().endsWith(stop + "\n")) << logBox().toStdString();
        EXPECT_TRUE(runLog().endsWith(stop + "\r\n")) << runLog().toStdString();
        EXPECT_EQ(frame(), kRed);
        EXPECT_EQ(rows().size(), 1u);
        EXPECT_TRUE(page->btn2->isEnabled());
        QDir("log").removeRecursively();
    }
}

// The record is sent after the rows are stored, so its failure must not show: the frame stays
// green, no error box appears, and the single call shows that it isn't retried.
TEST_F(Load, AFailingRecordLeavesThePageAsAfterACompleteLoad) {
    host->failAlways(Op::FunctionLog, "record service down");
    addPair("a/0001", resultJson({{"t", "90"}}));
    load();
    EXPECT_EQ(frame(), kGreen);
    EXPECT_TRUE(!page->Finishlabel->isHidden());
    EXPECT_FALSE(page->ResultStashPBar->isTextVisible());
    EXPECT_TRUE(page->btn2->isEnabled());
    EXPECT_EQ(logBox(), u("数量相同开始下一步\n正在插入数据库\n插入数据库执行完成"));
    EXPECT_EQ(host->callCount(Op::FunctionLog), 1);
    EXPECT_EQ(boxes.shown.size(), 1u);  // the question only
}

TEST_F(Load, TableCreationFailureEndsTheLoadWithItsEntry) {
    addPair("a/0001", resultJson({{"t", "90"}}));
    // Puts a folder that isn't empty where the database file belongs, so the table can't be
    // created there.
    QDir().mkpath("database/txt_OCR.db/inner");
    load();
    const QStringList lines = logBox().split('\n');
    // Asserted before the fixed indexes below are used. The error entry lies between the pairing
    // line and the closing hint.
    ASSERT_EQ(lines.size(), 7) << logBox().toStdString();
    EXPECT_EQ(lines[0], u("数量相同开始下一步"));
    EXPECT_TRUE(lines[2].startsWith("[Error]"));
    EXPECT_EQ(lines[6], u("如已打开目标文件，请关闭后重新尝试！"));
    // Black and not red: the load ends before any file is read for insertion.
    EXPECT_EQ(frame(), kBlack);
    EXPECT_TRUE(page->btn2->isEnabled());
    EXPECT_EQ(host->callCount(Op::FunctionLog), 0);
    EXPECT_TRUE(runLog().contains("[Error]"));
}

// The second load has one pair fewer, so a row left from the first would show. It also has a new
// token, which must be the one in its record.
TEST_F(Load, TwoLoadsLeaveOnlyTheSecondsRowsAndTheCurrentToken) {
    addPair("a/0001", resultJson({{"one", "90"}}));
    addPair("a/0002", resultJson({{"two", "90"}}));
    load();
    ASSERT_EQ(rows().size(), 2u);
    QFile::remove(pics("a/0001.jpg"));
    QFile::remove(pics("a/0001.json"));
    page->token.set(plinth::Token(u("tok-2")));
    // Makes sure the label is visible now, otherwise finding it hidden after the click would prove
    // nothing.
    ASSERT_FALSE(page->Finishlabel->isHidden());
    // A guarded pointer, since the click puts another worker in `thread1` and the old one may be
    // deleted.
    QPointer<ResultStash::RunThread> first = page->thread1;
    page->btn2->click();
    // At once, before the new worker reports anything.
    EXPECT_EQ(page->ResultStashPBar->value(), 0);
    EXPECT_TRUE(page->ResultStashPBar->isTextVisible());
    EXPECT_TRUE(page->Finishlabel->isHidden());
    EXPECT_EQ(frame(), kBlack);
    EXPECT_NE(page->thread1, first);
    finish();
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][1], "two");
    ASSERT_EQ(host->callCount(Op::FunctionLog), 2);
    EXPECT_EQ(host->calls(Op::FunctionLog)[1].record.token, plinth::Token(u("tok-2")));
    EXPECT_EQ(host->calls(Op::FunctionLog)[1].record.count, 1);
}

// Covers two workers alive at once. The start button comes back as soon as the rows are stored,
// while the first thread is still held for 1.5 seconds by its record.
TEST_F(Load, AStartDuringTheLastRecordReplacesAWorkerThatStillRuns) {
    addPair("a/0001", resultJson({{"t", "90"}}));
    host->answer(Op::FunctionLog, plinth::HostAnswer(), 1500);  // the first load's record takes its time
    page->btn2->click();
    QPointer<ResultStash::RunThread> first = page->thread1;
    QElapsedTimer waited;
    waited.start();
    // Events are pumped instead of waiting on the thread, because `wait()` would return only after
    // the record was sent and the overlap would be gone.
    while (!page->btn2->isEnabled() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(page->btn2->isEnabled());
    ASSERT_TRUE(first && first->isRunning());  // still sending its record

    page->token.set(plinth::Token(u("tok-2")));
    page->btn2->click();
    ASSERT_NE(page->thread1, first);
    // Waits for the worker now in `thread1` only, so the replaced one needs its own loop below.
    finish();
    // The replaced worker goes once its thread has ended.
    waited.restart();
    while (first && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(first);
    // Neither record is lost, and the single row shows that the second load rebuilt the table
    // instead of adding to it.
    ASSERT_EQ(host->callCount(Op::FunctionLog), 2);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(frame(), kGreen);
}

TEST_F(Load, ClosingThePageWaitsForItsWorkers) {
    addPair("a/0001", resultJson({{"t", "90"}}));
    host->answerAlways(Op::FunctionLog, plinth::HostAnswer(), 300);
    page->btn2->click();
    QElapsedTimer waited;
    waited.start();
    while (!page->btn2->isEnabled() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    page->btn2->click();  // a second worker while the first still sends
    // No events are delivered from here on, so the count below can reach two only if the
    // destructor lets both threads run through to their records.
    delete page;          // waits for both
    page = nullptr;
    EXPECT_EQ(host->callCount(Op::FunctionLog), 2);
}

TEST_F(Load, WithoutItsRunLogTheLoadEndsBeforeTouchingTheTable) {
    addPair("a/0001", resultJson({{"t", "90"}}));
    previousTable();
    // A plain file named "log" keeps the folder of that name from being made, so the run log can't
    // be opened.
    writeBytes("log", "a file where the log folder belongs");
    load();
    // Counts only information boxes, as the question at the start is kept in the same list. The
    // assert also guards the `back()` calls.
    ASSERT_EQ(boxes.count(ResultStash::BoxRequest::Kind::Information), 1);
    EXPECT_EQ(boxes.shown.back().title, u("警告"));
    EXPECT_EQ(boxes.shown.back().text, u("参数不对，程序报错，请重新输入"));
    EXPECT_TRUE(page->btn2->isEnabled());
    EXPECT_EQ(page->btn2->text(), u("单步执行"));
    EXPECT_TRUE(previousKept());
    EXPECT_EQ(host->callCount(Op::FunctionLog), 0);
}
