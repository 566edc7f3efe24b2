// One splitting run through the page, with a scripted splitter: the run's
// checks, its signal orders, the run log, the usage records and the moves.
#include "pagefixture.h"

#include "failure.h"
#include "pathjoin.h"
#include "pytext.h"

#include <atomic>
#include <cerrno>

using namespace pagetest;
using Names = volume_cleave::SourceNames;

namespace {

// Each test begins with a built page and folders that pass the run's checks, then spoils or
// scripts just the part it is about.
class SplitRun : public PageTest {
public:
    // The base makes the working folder and the host, makePage() builds on both, and validRun()
    // writes into the page's fields, so the three calls cannot change places.
    void SetUp() override {
        PageTest::SetUp();
        makePage();
        validRun();
    }
    QString src(const QString& name) const { return path(QStringLiteral("src/") + name); }
    QString moved(const QString& name) const { return path(QStringLiteral("moved/") + name); }
    void source(const QString& name, const QByteArray& bytes = "%PDF-1.4 test") { writeFile(src(name + ".pdf"), bytes); }
    // Cuts the time stamp out of the log file's name by dropping the prefix and the four
    // characters of ".txt". A log file must exist already, because chopped(4) may not be asked for
    // more characters than the string has.
    QString stamp() const { return logFiles().value(0).mid(QStringLiteral("切分PDF功能运行日志_").size()).chopped(4); }
    // The expected log line of one move. The tail brings its own blank and CR LF, so success and
    // failure lines share this builder.
    QString moveLine(const QString& name, const QString& tail) const {
        return common::joinPath(relayOld, name + ".pdf") + u(" 文件移动到 ") + common::joinPath(path("moved"), name + ".pdf") + tail;
    }
    std::vector<plinth::UsageRecord> records() const {
        std::vector<plinth::UsageRecord> r;
        for (const auto& c : host->calls(Op::FunctionLog))
            r.push_back(c.record);
        return r;
    }
    QString paramsJson(int num) const {
        return u(R"({"FilePath": "%1", "oldPath": "%2", "savePath": "%3", "num1": %4})")
            .arg(QString(relayTable).replace(u("表"), u("\\u8868")), relayOld, path("out"))
            .arg(num);
    }
};

const QString kStart = u("开始获取隔页PDF");
const QString kDone = u("获取成功隔页PDF");
const QString kFail = u("获取失败隔页PDF");

}  // namespace

// The two quote checks end with one button reset, the existence and extension checks with two. The
// first case spoils both folders and still gets the quote message, which pins that the quote check
// comes before the existence checks.
TEST_F(SplitRun, ARefusedRunShowsItsReasonInTheSignalOrderOfItsCheck) {
    struct Case {
        const char* what;
        // Changes the relay fields rather than the page, since the fake main window copies them
        // into the page at every start and would overwrite a direct change.
        std::function<void(SplitRun&)> prepare;
        const char* message;
        bool second;  // the final button reset follows
    } cases[] = {
        {"quote in the source folder, output folder missing",
         [](SplitRun& t) { t.relayOld = t.path("s\"rc"); t.relaySave = t.path("gone"); }, "原PDF文件位置不能有英文双引号\n", false},
        {"quote in the workbook path", [](SplitRun& t) { t.relayTable = t.path("a\"b.xlsx"); }, "表的文件路径不能有英文双引号\n", false},
        {"source folder missing", [](SplitRun& t) { t.relayOld = t.path("gone"); }, "原Pdf文件位置不存在\n", true},
        {"output folder missing", [](SplitRun& t) { t.relaySave = t.path("gone"); }, "保存Pdf隔页的目标文件不存在\n", true},
        {"no workbook yet", [](SplitRun& t) { t.relayTable.clear(); }, "表的位置不存在", true},
        {"capital extension",
         [](SplitRun& t) { t.relayTable = t.path("T.XLSX"); t.writeFile(t.relayTable, "x"); }, "文件扩展名错误。应为.xlsx", true},
    };
    for (const Case& c : cases) {
        // Restores the source folder and the workbook that the previous case spoiled. It leaves
        // relaySave alone, hence the next line: a null string selects the page's own output field,
        // while an empty one that is not null would be relayed as it is.
        validRun();
        relaySave = QString();
        c.prepare(*this);
        start();
        QStringList expected{u("text:") + u(c.message), "end", "btnEn", "color:fail"};
        if (c.second)
            expected << "btnEn";
        EXPECT_EQ(seen, expected) << c.what;
        // The whole view is compared, so over the six starts on one page this also shows that each
        // start clears what the last one left.
        EXPECT_EQ(page->plainTextEdit->toPlainText(), u("即将开始处理文档\n") + u(c.message)) << c.what;
        EXPECT_TRUE(idle()) << c.what;
        EXPECT_EQ(frame(), kRed) << c.what;
        EXPECT_TRUE(splitCalls.empty()) << c.what;
        EXPECT_TRUE(logFiles().isEmpty()) << c.what;
        // The host is the same for all cases and its count adds up, so zero here means that no
        // case so far has written a usage record.
        EXPECT_EQ(host->callCount(Op::FunctionLog), 0) << c.what;
        EXPECT_FALSE(QFile::exists(path("out/空文件夹"))) << c.what;
    }
    // The extension in small letters passes.
    scriptSplitter({std::nullopt});
    relayTable = path("T.xlsx");
    writeFile(relayTable, "x");
    start();
    // One call in total: the refused starts above added none to the same list.
    EXPECT_EQ(splitCalls.size(), 1u);
}

// The token is checked twice, by the page on the click and again by the run. A failure of the
// second check emits no "end", unlike a refusal by the run's other checks, and a connection
// failure is shown as a timeout text instead of its own words.
TEST_F(SplitRun, TheWorkersOwnTokenCheckFailingGivesThePageItsControlsBack) {
    const struct {
        const char* failure;
        const char* shown;
    } cases[] = {{"套接字操作尝试一个无法连接的主机", "与服务器连接超时!请确认网络是否通畅！\n"}, {"boom", "boom\n"}};
    scriptSplitter({});
    for (const auto& c : cases) {
        // Answers are used up in the order they are queued, so the success has to be queued before
        // the failure; the other way round the page itself would refuse the start.
        host->answer(Op::CheckToken, plinth::HostAnswer::fromBool(true));  // the page's check
        host->fail(Op::CheckToken, u(c.failure));                           // the run's
        start();
        EXPECT_EQ(seen, (QStringList{u("text:") + u(c.shown), "btnEn", "color:fail"}));
        EXPECT_TRUE(idle());
        EXPECT_TRUE(logFiles().isEmpty());
        EXPECT_TRUE(splitCalls.empty());
        EXPECT_EQ(host->callCount(Op::FunctionLog), 0);
    }
}

// "None" is a real file name here, next to an absent name and an empty one, so a run that turned
// the absent name into that word would be caught.
TEST_F(SplitRun, ACompletedRunLogsMovesAndRecordsInOrder) {
    for (const char* name : {"a", "None", "b"})
        source(u(name));
    writeFile(moved("b.pdf"), "old target");
    // A placeholder folder already there keeps what it holds.
    mkdir("out/空txt样式2");
    writeFile(path("out/空txt样式2/earlier.txt"), "kept");
    page->checkBox->setChecked(true);
    // The set sorts by character code, so "None" comes before "a" (78 against 97) although it is
    // given after it; the log below expects None,a,b.
    scriptSplitter({std::nullopt, QString(), u("a"), u("None"), u("b")}, {u("v1,中包含特别符号无法创建文件， 原pdf文件为x\n")});
    start();
    ASSERT_EQ(splitCalls.size(), 1u);
    const SplitCall& call = splitCalls[0];
    EXPECT_EQ(call.tb, relayTable);
    EXPECT_EQ(call.scr, relayOld);
    EXPECT_EQ(call.dst, path("out"));
    EXPECT_TRUE(call.keep);
    // The splitter gets the log path relative to the working folder, and its stamp must be the one
    // in the name of the file found on disk.
    EXPECT_EQ(call.log, u("./log/切分PDF功能运行日志_") + stamp() + ".txt");

    EXPECT_EQ(seen, (QStringList{u("text:v1,中包含特别符号无法创建文件， 原pdf文件为x\n"), "color:success",
                                 u("text:处理文件成功"), "btnEn"}));
    EXPECT_EQ(page->plainTextEdit->toPlainText(),
              u("即将开始处理文档\nv1,中包含特别符号无法创建文件， 原pdf文件为x\n处理文件成功"));
    EXPECT_EQ(frame(), kGreen);
    EXPECT_TRUE(idle());
    for (const char* name : {"a", "None", "b"}) {
        EXPECT_FALSE(QFile::exists(src(u(name) + ".pdf"))) << name;
        EXPECT_TRUE(QFile::exists(moved(u(name) + ".pdf"))) << name;
    }
    // Existence alone would not tell the moved file from the old target, so the content is read.
    QFile replaced(moved("b.pdf"));
    replaced.open(QIODevice::ReadOnly);
    EXPECT_EQ(replaced.readAll(), QByteArray("%PDF-1.4 test"));
    for (const char* folder : {"空文件夹", "空txt样式1", "空txt样式2", "空txt样式3", "空txt样式4"})
        EXPECT_TRUE(QFileInfo(path("out/") + u(folder)).isDir()) << folder;
    EXPECT_TRUE(QFile::exists(path("out/空txt样式2/earlier.txt")));

    // The empty values are dropped; the set's order rules line and moves.
    EXPECT_EQ(runLog(), (u("[开始执行切分功能]") + stamp() + "\r\n" + u("[要移动的集合]None,a,b\r\n") +
                         moveLine("None", u(" 成功！ \r\n")) + moveLine("a", u(" 成功！ \r\n")) +
                         moveLine("b", u(" 成功！ \r\n"))));

    const auto r = records();
    ASSERT_EQ(r.size(), 2u);
    for (const auto& rec : r) {
        EXPECT_EQ(rec.functionNumber, 319);
        EXPECT_EQ(rec.token, plinth::Token(QStringLiteral("tok-1")));
        EXPECT_EQ(rec.params, paramsJson(1));
        EXPECT_EQ(rec.startTime, page->startTime);
    }
    EXPECT_EQ(std::make_tuple(r[0].success, r[0].count, r[0].note), std::make_tuple(1, 1, kStart));
    EXPECT_EQ(std::make_tuple(r[1].success, r[1].count, r[1].note), std::make_tuple(1, 1, kDone));
    // Equal times pass, as a scripted run can be over within one tick of the clock.
    EXPECT_LE(r[0].startTime, r[0].endTime);
    EXPECT_LE(r[0].endTime, r[1].endTime);
}

TEST_F(SplitRun, TheEndRecordCarriesTheTokenThePageHoldsThen) {
    page->splitter = [this](const QString&, const QString&, const QString&, bool, const common::TextSink&,
                            const QString&, const volume_cleave::SplitNotes&) {
        page->token.set(QStringLiteral("tok-2"));  // the main window's hand-out during a run
        return Names{};
    };
    start();
    const auto r = records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].token, plinth::Token(QStringLiteral("tok-1")));
    EXPECT_EQ(r[1].token, plinth::Token(QStringLiteral("tok-2")));
    EXPECT_EQ(r[1].params, paramsJson(0));
}

TEST_F(SplitRun, FailedMovesAreReportedOneByOneAndTheRunStillCompletes) {
    // Targets of 249 and 250 code points whose sources are missing.
    const int room = 250 - common::joinPath(path("moved"), QStringLiteral(".pdf")).size();
    // Room is what the 250 limit leaves for the name: with a joined folder and ".pdf" of 40
    // characters it is 210, so 210 letters make a target of exactly 250 and 209 one of 249. The
    // assertion stops the test when the working folder's own path is too long for that.
    ASSERT_GT(room, 10);
    const QString at250 = QString(room, QLatin1Char('y'));
    const QString at249 = QString(room - 1, QLatin1Char('x'));
    source(u("ok"));
    // From src the name "../x" leads to this file, so a move that merely joined the paths would
    // find it and take it away.
    writeFile(path("x.pdf"), "outside the source folder");
    const Names names{u("../x"), u(".."), at249, at250, u("lost"), u("ok")};
    scriptSplitter(names);
    start();
    const QString tooLong = common::joinPath(path("moved"), at250 + ".pdf") +
                            u("文件路径太长移动失败！请您将处理成功的源文件移动位置路径变短后再进行重试！\n");
    // Room was computed from size(), which counts UTF-16 units, while the limit counts code
    // points; this confirms that both agree for this path.
    EXPECT_EQ(common::cpLength(common::joinPath(path("moved"), at250 + ".pdf")), 250);
    // "ok" has no entry, so the loop below expects no text for it. Both long names lack a source,
    // so nothing but the target's length decides which of the two texts appears.
    const std::map<QString, QString> shown{
        {u("../x"), u("文件名不是单一的文件名: '../x'")},
        {u(".."), u("文件名不是单一的文件名: '..'")},
        {at249, common::osErrorText(ENOENT, src(at249 + ".pdf"))},  // 249: the failure's own text
        {at250, tooLong},
        {u("lost"), common::osErrorText(ENOENT, src("lost.pdf"))},
    };
    QStringList expected;
    for (const auto& name : names)  // in the set's order
        if (shown.count(*name))
            expected << u("text:") + shown.at(*name);
    expected << "color:success" << u("text:处理文件成功") << "btnEn";
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(QFile::exists(moved("ok.pdf")));
    EXPECT_TRUE(QFile::exists(path("x.pdf")));  // never reached through a name
    EXPECT_FALSE(QFile::exists(path("moved/x.pdf")));
    const QString log = runLog();
    EXPECT_TRUE(log.contains(moveLine("lost", u(" 失败！失败原因为") + common::osErrorText(ENOENT, src("lost.pdf")) + " \r\n")));
    EXPECT_TRUE(log.contains(moveLine("..", u(" 失败！失败原因为文件名不是单一的文件名: '..' \r\n"))));
    EXPECT_TRUE(log.contains(moveLine("ok", u(" 成功！ \r\n"))));
    // Failed moves leave the run's result alone: the end record still reports success.
    EXPECT_EQ(records().back().note, kDone);
}

TEST_F(SplitRun, AFailingMainPartMovesNothingAndTellsWhy) {
    struct Case {
        const char* what;
        const char* failure;
        QStringList shown;
    } cases[] = {
        {"plain failure", "workbook busy", {u("处理文件失败"), u("workbook busy")}},
        {"invalid argument with special characters", "[Errno 22] Invalid argument: 'D:\\out\\a?b.pdf'",
         {u("[Errno 22] Invalid argument: 'D:\\out\\a?b.pdf'\n"), u("包含特殊符号:'、?、'\n"), u("处理文件失败")}},
        {"invalid argument alone", "[Errno 22] Invalid argument: D:\\out:x",
         {u("[Errno 22] Invalid argument: D:\\out:x"), u("处理文件失败")}},
    };
    source(u("a"));
    for (const Case& c : cases) {
        page->splitter = [&c](const QString&, const QString&, const QString&, bool, const common::TextSink& sink,
                              const QString&, const volume_cleave::SplitNotes&) -> Names {
            sink(u("before\n"));
            FOLVANE_FAIL(u(c.failure));
        };
        QDir(path("log")).removeRecursively();
        host = std::make_shared<plinth::ScriptedHost>();
        entry.setHostServices(host);
        start();
        QStringList expected{u("text:before\n")};
        for (const QString& s : c.shown)
            expected << u("text:") + s;
        expected << "btnEn" << "color:fail" << "btnEn";
        EXPECT_EQ(seen, expected) << c.what;
        EXPECT_EQ(frame(), kRed) << c.what;
        EXPECT_TRUE(idle()) << c.what;
        EXPECT_TRUE(QFile::exists(src("a.pdf"))) << c.what;
        EXPECT_EQ(runLog(), u("[开始执行切分功能]") + stamp() + "\r\n" + u(c.failure) + " \r\n") << c.what;
        const auto r = records();
        ASSERT_EQ(r.size(), 2u) << c.what;
        EXPECT_EQ(std::make_tuple(r[1].success, r[1].count, r[1].note), std::make_tuple(0, 0, kFail)) << c.what;
    }
}

TEST_F(SplitRun, TheCopyRoadReplacesTheTargetAndAFailedCopyKeepsBoth) {
    source(u("a"), "fresh");
    source(u("b"), "second");
    writeFile(moved("a.pdf"), "old a");
    writeFile(moved("b.pdf"), "old b");
    scriptSplitter({u("a"), u("b")});
    // The first rename (source to target) fails as across file systems; for
    // b every rename fails, so its copy cannot be put in place.
    page->fileOps.rename = [this](const QString& from, const QString& to) {
        // For a, just the rename out of src fails; the later one, from the copy to its target, has
        // another source folder and goes through. For b the second condition stops that one too.
        // errno must be set, since the reported text is made from it.
        if (from.startsWith(path("src")) || to.endsWith(QLatin1String("b.pdf"))) {
            errno = EXDEV;
            return false;
        }
        return common::replaceFile(from, to);
    };
    start();
    // The marker keeps a file that cannot be opened apart from an empty one.
    const auto bytes = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    EXPECT_EQ(bytes(moved("a.pdf")), QByteArray("fresh"));
    EXPECT_FALSE(QFile::exists(src("a.pdf")));
    EXPECT_EQ(bytes(moved("b.pdf")), QByteArray("old b"));
    EXPECT_EQ(bytes(src("b.pdf")), QByteArray("second"));
    // Hidden files are listed as well, so a temporary copy left behind by b's failed move would
    // show up here.
    EXPECT_EQ(QDir(path("moved")).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.pdf", "b.pdf"}));
    EXPECT_EQ(seen, (QStringList{u("text:") + common::osErrorText(EXDEV, moved("b.pdf")), "color:success",
                                 u("text:处理文件成功"), "btnEn"}));
}

// The splitter's failed volumes turn the ending into the failure look with
// their count, on a line of its own after a failed move's text.
TEST_F(SplitRun, FailedVolumesEndTheRunInTheFailureLookWithTheirCount) {
    source(u("a"));
    page->splitter = [](const QString&, const QString&, const QString&, bool, const common::TextSink& sink,
                        const QString&, const volume_cleave::SplitNotes& notes) {
        sink(u("v1 failed\n"));
        notes.failedVolume();
        notes.failedVolume();
        return Names{u("a"), u("lost")};
    };
    start();
    EXPECT_EQ(seen, (QStringList{u("text:v1 failed\n"), u("text:") + common::osErrorText(ENOENT, src("lost.pdf")),
                                 "color:fail", u("text:\n处理文件失败：2个分册未写出"), "btnEn"}));
    EXPECT_EQ(frame(), kRed);
    EXPECT_TRUE(idle());
    EXPECT_TRUE(QFile::exists(moved("a.pdf")));
}

// With the move folder equal to the output folder, a source named like a
// volume of this run is not moved over it.
TEST_F(SplitRun, AMoveNeverReplacesAVolumeOfThisRun) {
    page->movePathEdit->setText(path("out"));
    source(u("a"), "source a");
    source(u("b"), "source b");
    page->splitter = [this](const QString&, const QString&, const QString&, bool, const common::TextSink&,
                            const QString&, const volume_cleave::SplitNotes& notes) {
        notes.writing(u("x"), path("out/a.pdf"));
        QFile f(path("out/a.pdf"));
        f.open(QIODevice::WriteOnly);
        f.write("volume a");
        return Names{u("a"), u("b")};
    };
    start();
    const auto bytes = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    EXPECT_EQ(bytes(path("out/a.pdf")), QByteArray("volume a"));
    EXPECT_EQ(bytes(src("a.pdf")), QByteArray("source a"));
    EXPECT_EQ(bytes(path("out/b.pdf")), QByteArray("source b"));
    const QString clash = u("目标是本次写出的分册，不能被源文件替换: ") + common::reprText(path("out/a.pdf"));
    EXPECT_EQ(seen, (QStringList{u("text:") + clash + "\n", "color:success", u("text:处理文件成功"), "btnEn"}));
    EXPECT_TRUE(runLog().contains(src("a.pdf") + u(" 文件移动到 ") + path("out/a.pdf") + u(" 失败！失败原因为") + clash + " \r\n"));
}

// The run journal stays until the last move has ended, and is gone then.
TEST_F(SplitRun, TheJournalStaysUntilTheLastMoveHasEnded) {
    source(u("a"));
    source(u("b"));
    const QString journal = path("out/.切分进行中.txt");
    page->splitter = [](const QString&, const QString&, const QString& dst, bool, const common::TextSink&,
                        const QString&, const volume_cleave::SplitNotes& notes) {
        notes.writing(u("a"), dst + u("/1  甲.pdf"));
        return Names{u("a"), u("b")};
    };
    QList<bool> there;
    page->fileOps.rename = [&](const QString& from, const QString& to) {
        there << QFile::exists(journal);
        return common::replaceFile(from, to);
    };
    start();
    EXPECT_EQ(there, (QList<bool>{true, true}));
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_TRUE(QFile::exists(moved("b.pdf")));
}

// What a run killed while it moved left: the files written for the sources
// it had not moved yet, and its temporary copy in the move folder. The next
// run removes those and nothing else.
TEST_F(SplitRun, AKilledRunsLeftoversAreRemovedButNotThoseOfTheSourcesItMoved) {
    const QString out = path("out");
    mkdir("out/空文件夹/e");
    mkdir("out/空txt样式1");
    for (const char* f : {"va.pdf", "vb.pdf", "old.pdf", "other.pdf", "空txt样式1/e.txt"})
        writeFile(out + "/" + u(f), "x");
    const auto line = [](const QStringList& items) {
        QStringList quoted;
        for (const QString& i : items)
            quoted << u("\"") + i + u("\"");
        return (u("[") + quoted.join(u(", ")) + u("]\n")).toUtf8();
    };
    writeFile(path("out/.切分进行中.txt"),
              line({u("写出"), u("a"), out + "/va.pdf"}) + line({u("写出"), u("b"), out + "/vb.pdf"}) +
                  line({u("写出"), u("b"), out + u("/空文件夹/e")}) + line({u("写出"), u("b"), out + u("/空txt样式1/e.txt")}) +
                  line({u("移动"), u("a")}) + (out + "/old.pdf\n").toUtf8());
    for (const char* f : {".1a2b3c4d.part", ".zz.part", "keep.part"})
        writeFile(moved(u(f)), "part");
    scriptSplitter({});
    start();
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), (QStringList{"other.pdf", "va.pdf"}));
    EXPECT_TRUE(QDir(out + u("/空文件夹")).isEmpty());
    EXPECT_TRUE(QDir(out + u("/空txt样式1")).isEmpty());
    EXPECT_EQ(QDir(path("moved")).entryList(QDir::Files | QDir::Hidden), (QStringList{".zz.part", "keep.part"}));
    const QString log = runLog();
    EXPECT_TRUE(log.contains(u("[删除中断运行的分册]") + out + "/vb.pdf\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(u("[删除中断移动的临时文件]") + moved(".1a2b3c4d.part") + "\r\n")) << log.toStdString();
    EXPECT_EQ(seen, (QStringList{"color:success", u("text:处理文件成功"), "btnEn"}));
}

TEST_F(SplitRun, ClosingThePageWaitsForARunUnderWay) {
    std::atomic<bool> splitterDone{false};
    page->splitter = [&](const QString&, const QString&, const QString&, bool, const common::TextSink& sink,
                         const QString&, const volume_cleave::SplitNotes&) {
        QThread::msleep(200);
        sink(u("late line\n"));  // posted to a page that is being closed
        splitterDone = true;
        return Names{};
    };
    page->startBtn->click();
    page.reset();
    EXPECT_TRUE(splitterDone);
}
