// A run from the start click to its end: path lengths, the run record, the
// program's roads and the usage record.
#include "pagefixture.h"

#include "pdfkit.h"
#include "runThread.h"
#include "sqlitedb.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The fake program's last four lines as the log shows them. It prints "crlf\r\nlone\r中文行\nlast",
// and every line end becomes "\n". The last line has none, so the page's closing text follows
// "last" on the same line.
const QString kTail = u8("crlf\n") + u8("lone\n") + u8("中文行\n") + "last";

// Reads the arguments the fake program noted, one per line. The text ends with a line end, so
// split() yields an empty last piece, which is dropped. A file that is not there gives an empty
// list. The file grows from run to run: two runs leave eight entries.
QStringList ranArgs(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList args = QString::fromUtf8(f.readAll()).split('\n');
    args.removeLast();
    return args;
}

// Builds the expected parameter text by hand instead of with a JSON writer, because the usage
// record is compared character by character, spaces after the colons included. Nothing is escaped,
// so the paths passed in must hold no quote or backslash.
QString params(const QString& old, const QString& pics, const QString& count, const QString& threshold) {
    return "{\"FilePath\": \"" + old + "\", \"SavePath\": \"" + pics + "\", \"processNumber\": \"" + count +
           "\", \"threshold\": \"" + threshold + "\"}";
}

}  // namespace

TEST_F(PageTest, FinishedRunShowsTheLinesWholeAndSendsItsUsageRecord) {
    standardFolders();
    touch("src/sub/b.pdf");
    touch("src/C.PDF");  // not counted
    start();
    // The count and threshold fields were left empty, so the program gets the defaults in their
    // place.
    EXPECT_EQ(ranArgs(path("fake.ran")), QStringList({path("src"), path("pics"), "7", "19"}));
    EXPECT_EQ(log(), u8("执行隔页exe\n") + path("src") + "\n" + path("pics") + "\n7\n19\n" + kTail + u8("执行完成"));
    // Each line is its own text, with its line end made "\n".
    const QStringList shown = events.filter(QRegularExpression("^text:"));
    // Five texts come first: the start line and the four arguments the fake echoes. The tail
    // therefore sits at positions 5 to 8.
    EXPECT_EQ(shown.mid(5, 4), QStringList({"text:crlf\n", "text:lone\n", u8("text:中文行\n"), "text:last"}));
    // The order matters: the colour is set before the closing text, and the controls are released
    // last.
    EXPECT_EQ(events.mid(events.size() - 3), QStringList({"color:success", u8("text:执行完成"), "reload"}));
    EXPECT_EQ(frame(), "green");
    EXPECT_TRUE(idle());
    EXPECT_EQ(page().StartDividerHuntBtn->text(), u8("拆分"));

    const auto records = host->calls(plinth::ScriptedHost::Op::FunctionLog);
    // Must be an ASSERT, since records[0] below would read past the end of an empty list.
    ASSERT_EQ(records.size(), 1u);
    const plinth::UsageRecord& r = records[0].record;
    EXPECT_EQ(r.functionNumber, 315);
    EXPECT_EQ(r.token, plinth::Token("tok"));
    // The record carries the fields as typed, so count and threshold are empty here although the
    // program ran with 7 and 19.
    EXPECT_EQ(r.params, params(path("src"), path("pics"), "", ""));
    EXPECT_EQ(r.success, 1);
    // b.pdf in the subfolder is part of this sum, so the count goes below the top folder.
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.startTime, page().startTime);
    // The end time comes from the clock, so only its form can be checked. The start time can be
    // compared exactly because the page keeps it.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(r.endTime).hasMatch());
    EXPECT_EQ(r.note, u8("切分PDF功能"));
}

TEST_F(PageTest, TheLogViewFollowsTheRunToItsLastLine) {
    standardFolders();
    // The view needs a real layout: without being shown, its scroll bar range and cursor rectangle
    // would say little about what a user sees.
    page().show();
    start();
    const QPlainTextEdit& view = *page().plainTextEdit;
    ASSERT_TRUE(view.toPlainText().endsWith(u8("last执行完成")));
    // More lines than the view holds, and the last one, where the cursor
    // stands after the run's last text, in sight.
    EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
    // Being at the maximum proves something only because the check above makes sure the maximum is
    // not 0.
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    // cursorRect() is in viewport coordinates, so the line is in sight when it lies between 0 and
    // the viewport's height.
    const QRect line = view.cursorRect();
    EXPECT_GE(line.top(), 0);
    EXPECT_LT(line.bottom(), view.viewport()->height());
}

TEST_F(PageTest, RunRecordIsMadeAnewWithOneRowOfBoundValues) {
    // Texts that SQL or a shell would read otherwise reach record and program unchanged.
    const QString odd = u8("o'dd % & 夹 x");
    touch(odd + "/a.pdf");
    mkdir("p'ics %&");
    page().OldPdfPathEdit->setText(path(odd));
    page().savaOnePdfEdit->setText(path("p'ics %&"));
    page().processNumberEdit->setText("3");
    page().thresholdEdit->setText("25");
    // In this mode the fake prints nothing but still notes its arguments, which the checks below
    // read.
    qputenv("FAKESIFT", "silent");
    start();
    touch("database/unrelated");  // the folder stays; the file is made anew
    page().processNumberEdit->setText("2");
    start();
    // Both runs appear here because the fake adds to its file, while the database further down
    // must hold the second run alone.
    EXPECT_EQ(ranArgs(path("fake.ran")), QStringList({path(odd), path("p'ics %&"), "3", "25", path(odd),
                                                      path("p'ics %&"), "2", "25"}));
    // Read-only, so that opening cannot itself create the database the test is looking for.
    sqlitedb::Connection db(path("database/cut_Pdf_Db.db"), sqlitedb::Connection::Mode::ReadOnly);
    // sqlite_master has one row per table or index, so a single row means the run made one table
    // and nothing else.
    const sqlitedb::Result schema = db.run("SELECT sql FROM sqlite_master");
    ASSERT_EQ(schema.rows.size(), 1u);
    // SQLite keeps the column list as it was written, so even the two spaces before the last INT
    // must match.
    EXPECT_EQ(schema.rows[0][0].value_or(""), "CREATE TABLE Old_New(OldFilePath varchar(255) , NewFilePath varchar(720), "
                                              "ProcessCount INT, LightNum  INT)");
    const sqlitedb::Result rows = db.run("SELECT * FROM Old_New");
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0], sqlitedb::Row({path(odd), path("p'ics %&"), QString("2"), QString("25")}));
    using K = sqlitedb::Kind;
    // The INT columns have integer affinity: a bound text such as "2" is stored as an integer,
    // while the varchar columns keep text.
    EXPECT_EQ(rows.kinds[0], std::vector<K>({K::Text, K::Text, K::Integer, K::Integer}));
    EXPECT_EQ(frame(), "green");
}

TEST_F(PageTest, DefaultsFollowTheProcessorCount) {
    // One processor is left free by default: 16 processors give a count of 15.
    processors = 16;
    standardFolders();
    qputenv("FAKESIFT", "silent");
    start();
    EXPECT_EQ(ranArgs(path("fake.ran")), QStringList({path("src"), path("pics"), "15", "19"}));
    // The run record holds the values really used, 15 and 19. The usage record checked next holds
    // what was typed, here nothing.
    EXPECT_EQ(runRecord(), path("src") + "|" + path("pics") + "|15|19");
    EXPECT_EQ(host->calls(plinth::ScriptedHost::Op::FunctionLog).at(0).record.params,
              params(path("src"), path("pics"), "", ""));
    // The processor count itself is accepted.
    page().processNumberEdit->setText("16");
    start();
    // The first four entries belong to the first run and are skipped.
    EXPECT_EQ(ranArgs(path("fake.ran")).mid(4), QStringList({path("src"), path("pics"), "16", "19"}));
}

// Lengths of source paths, in code points; relative folder texts keep them small.
TEST_F(PageTest, PathLengths) {
    // The folder text counts too: 4 for "src/" and 245 letters make 249, the longest path that
    // passes.
    const QString name249 = QString(249 - 4, 'a');                       // "src/" + 245
    // One emoji and 244 letters make 245 code points; with "src/" that is 249. Counted in UTF-16
    // units it would be 250 and be refused, so this case tells the two ways of counting apart.
    const QString wide = QString::fromUcs4(U"\U0001F600") + QString(244, 'b');  // 249 code points, 250 UTF-16 units
    struct Case {
        const char* name;
        QStringList files;
        QString pics;
        QString log;  // before the program's start
        bool ran;
    };
    // One over the limit in two ways: 4 + 246 and 8 + 242 both give 250. The second lies in a
    // subfolder, so its report shows that the walk continued after the first.
    const QString long1 = "src/" + QString(246, 'c');
    const QString long2 = "src/sub/" + QString(242, 'd');
    // None of these names ends in .pdf, so the length rule covers other files as well. In the last
    // case the source paths have 230 and 246 characters and pass on their own; it is the 23
    // character picture folder that tips the estimate, and the message comes once although two
    // files are there.
    const std::vector<Case> cases = {
        {"249 passes", {"src/" + name249}, "pi", u8("执行隔页exe\n"), true},
        {"beyond U+FFFF counts once", {"src/" + wide}, "pi", u8("执行隔页exe\n"), true},
        {"250 is reported and the walk goes on", {long1, long2}, "pi",
         long1 + u8(" \n路径过长!建议精简\n") + long2 + u8(" \n路径过长!建议精简\n"), false},
        {"picture folder estimate ends the run at once", {"src/" + QString(226, 'e'), "src/z/" + QString(240, 'f')},
         "p" + QString(22, 'x'), u8("隔页保存位置过长!建议精简!\n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for each case: a run record or started program left by a passing case would break
        // the checks of a refused one.
        fresh();
        for (const QString& f : c.files)
            touch(f);
        mkdir(c.pics);
        qputenv("FAKESIFT", "silent");
        page().OldPdfPathEdit->setText("src");
        page().savaOnePdfEdit->setText(c.pics);
        start();
        // Only the beginning is compared here, because a run that passes goes on to log its
        // completion. Refused runs are compared whole below.
        EXPECT_TRUE(log().startsWith(c.log)) << log();
        EXPECT_EQ(programStarted(), c.ran);
        EXPECT_EQ(frame(), c.ran ? "green" : "red");
        EXPECT_TRUE(idle());
        if (!c.ran) {
            EXPECT_EQ(log(), c.log);
            EXPECT_EQ(events.last(), "quit");
            // The path check comes before the database is written, so a refused run leaves no
            // record.
            EXPECT_EQ(runRecord(), "");
        }
    }
}

TEST_F(PageTest, ProgramRoads) {
    struct Case {
        const char* name;
        QString mode;
        QString tail;  // the log after "执行隔页exe\n"
        QString frame;
        bool usageRecord;
    };
    const QString args = "src\npics\n7\n19\n";
    // The frame and the usage record are independent. An end by a signal counts as a normal end,
    // and a failed PDF turns the frame red but the record is still sent. Only the vanished picture
    // folder cuts the run short, without the completion text and without a record.
    const std::vector<Case> cases = {
        {"prints nothing", "silent", u8("执行完成"), "green", true},
        {"ends by a signal", "die", args + kTail + u8("执行完成"), "green", true},
        {"picture folder removed during the run", "rmpics", u8("隔页保存位置不存在！"), "red", false},
        {"a PDF failed", "failed", args + kTail + u8("有PDF处理失败，详见上方日志\n执行完成"), "red", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        touch("src/a.pdf");
        mkdir("pics");
        page().OldPdfPathEdit->setText("src");
        page().savaOnePdfEdit->setText("pics");
        // The fake is a child process and inherits this variable, so it must be set before the
        // start.
        qputenv("FAKESIFT", c.mode.toUtf8());
        start();
        EXPECT_EQ(log(), u8("执行隔页exe\n") + c.tail);
        EXPECT_EQ(frame(), c.frame);
        EXPECT_TRUE(idle());
        // Later cases can expect exactly 1 only because fresh() also starts the host's count anew.
        EXPECT_EQ(host->callCount(plinth::ScriptedHost::Op::FunctionLog), c.usageRecord ? 1 : 0);
    }
}

TEST_F(PageTest, ProgramThatCannotStartIsLoggedAndTheRunCompletes) {
    standardFolders();
    touch("notaprogram", "plain text");  // exists, cannot be run
    page().sheetsiftPath = path("notaprogram");
    // Makes sure that the one file found afterwards was written by this run, and that the run made
    // the folder itself.
    ASSERT_FALSE(QFileInfo::exists(path("log")));
    start();
    const QStringList logs = QDir(path("log")).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    const QString name = logs[0];
    // Four digits and five pairs, from year to second, such as 2024_01_31_08_05_09.
    EXPECT_TRUE(QRegularExpression(u8("^底稿切分隔页UI报错日志_\\d{4}(_\\d\\d){5}\\.txt$")).match(name).hasMatch()) << name;
    EXPECT_EQ(log(), u8("执行隔页exe\n保存运行日志的文件夹为：") + base + u8("/log。运行日志文件名为：") + name + "\n" +
                         u8("执行完成"));
    QFile entryFile(path("log/" + name));
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
    // Four lines, each ended by CRLF, give five pieces, the last one empty.
    const QStringList lines = QString::fromUtf8(entryFile.readAll()).split("\r\n");
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("[Error]"));
    // The label alone has 6 characters, so a longer line means that a message follows it.
    EXPECT_TRUE(lines[1].startsWith(u8("[报错内容]")) && lines[1].size() > 6) << lines[1];
    EXPECT_TRUE(lines[2].startsWith(u8("[报错源文件位置]")) && lines[2].endsWith("libDividerHunt.so")) << lines[2];
    EXPECT_TRUE(QRegularExpression(u8("^\\[报错源码行数\\]\\d+$")).match(lines[3]).hasMatch()) << lines[3];
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(frame(), "red");
    EXPECT_TRUE(idle());
    // The frame is red, yet the run went on to its end: the completion text is logged and the
    // usage record sent.
    EXPECT_EQ(host->callCount(plinth::ScriptedHost::Op::FunctionLog), 1);
}

TEST_F(PageTest, FailureOutsideTheGuardsEndsTheRunRedAndIdle) {
    standardFolders();
    touch("notaprogram", "plain text");
    // With a plain file named "log" the folder cannot be made, so writing the error log fails
    // while the first failure is being handled.
    touch("log", "a file where the log folder goes");
    page().sheetsiftPath = path("notaprogram");
    start();
    EXPECT_TRUE(log().startsWith(u8("执行隔页exe\n保存运行日志的文件夹为：")));
    // The second failure skips the rest of the run: no completion text and no usage record, but
    // the colour and the release of the controls still come.
    EXPECT_FALSE(log().contains(u8("执行完成")));
    EXPECT_EQ(events.mid(events.size() - 2), QStringList({"color:fail", "reload"}));
    EXPECT_EQ(frame(), "red");
    EXPECT_TRUE(idle());
    EXPECT_EQ(host->callCount(plinth::ScriptedHost::Op::FunctionLog), 0);
}

TEST_F(PageTest, FailingUsageRecordStillCompletesTheRun) {
    standardFolders();
    host->fail(plinth::ScriptedHost::Op::FunctionLog, "host down");
    qputenv("FAKESIFT", "silent");
    start();
    // The host's error text stays out of the log, and the frame keeps the colour of the program's
    // own result.
    EXPECT_EQ(log(), u8("执行隔页exe\n执行完成"));
    EXPECT_EQ(frame(), "green");
    EXPECT_TRUE(idle());
}

TEST_F(PageTest, RealProgramFindsTheSeparator) {
    namespace pk = sheetsift::pdfkit;
    mkdir("src");
    // Page 1 is filled with a strong colour and page 2 is white, so only 0001.jpg may appear.
    pk::save(path("src/a.pdf"), {pk::filledPage(595, 842, 220, 40, 40), pk::filledPage(595, 842, 255, 255, 255)});
    mkdir("pics");
    page().sheetsiftPath = DividerHunt::defaultSheetsiftPath();
    ASSERT_TRUE(QFileInfo(page().sheetsiftPath).isExecutable()) << page().sheetsiftPath;
    page().OldPdfPathEdit->setText(path("src"));
    page().savaOnePdfEdit->setText(path("pics"));
    page().processNumberEdit->setText("1");
    start();
    EXPECT_TRUE(QFileInfo(path("pics/a/0001.jpg")).isFile());
    EXPECT_FALSE(QFileInfo::exists(path("pics/a/0002.jpg")));
    EXPECT_TRUE(log().contains(u8("开始时间：")));
    EXPECT_TRUE(log().endsWith(u8("执行完成")));
    EXPECT_EQ(frame(), "green");
    const auto records = host->calls(plinth::ScriptedHost::Op::FunctionLog);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].record.functionNumber, 315);
    EXPECT_EQ(records[0].record.params, params(path("src"), path("pics"), "1", ""));
    EXPECT_EQ(records[0].record.count, 1);
}

// A corrupt PDF and one that opens only with a password, among good ones,
// through the page's start button and the real program: each is named once
// with its reason, the run ends in the failure look with the good PDFs'
// pictures made, and once the files are replaced the next run does those
// two and nothing else.
TEST_F(PageTest, RealProgramNamesThePdfsItCouldNotRead) {
    namespace pk = sheetsift::pdfkit;
    mkdir("src");
    pk::save(path("src/good.pdf"), {pk::filledPage(595, 842, 220, 40, 40)});
    // The header is that of a PDF, but the catalogue object breaks off and is followed by filler,
    // so there is no usable structure behind it.
    touch("src/bad.pdf", QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog") + QByteArray(5000, 'x'));
    pk::saveLocked(path("src/locked.pdf"), {pk::filledPage(595, 842, 220, 40, 40)}, "secret");
    mkdir("pics");
    page().sheetsiftPath = DividerHunt::defaultSheetsiftPath();
    page().OldPdfPathEdit->setText(path("src"));
    page().savaOnePdfEdit->setText(path("pics"));
    page().processNumberEdit->setText("2");
    start();
    const QStringList lines = log().split('\n');
    const QString stamp = "\\d{4}-\\d\\d-\\d\\d  \\d\\d:\\d\\d:\\d\\d";
    // Counts the log lines that name this PDF with this reason. The path is escaped because it is
    // matched literally, while the reason goes in as a pattern, which lets ".+" stand for a text
    // that is not fixed.
    const auto failedLines = [&](const QString& pdf, const QString& reason) {
        return lines.filter(QRegularExpression("^" + QRegularExpression::escape(path("src/" + pdf)) + u8("处理失败：") +
                                               reason + u8("。处理时间为 ：") + stamp + "$"))
            .size();
    };
    EXPECT_EQ(failedLines("bad.pdf", ".+"), 1) << log();
    EXPECT_EQ(failedLines("locked.pdf", u8("需要密码才能打开")), 1) << log();
    // The total of two rules out a failure line for good.pdf or a second line in another form.
    EXPECT_EQ(lines.filter(u8("处理失败：")).size(), 2);
    EXPECT_TRUE(log().endsWith(u8("有PDF处理失败，详见上方日志\n执行完成"))) << log();
    EXPECT_EQ(frame(), "red");
    EXPECT_TRUE(idle());
    EXPECT_TRUE(QFileInfo(path("pics/good/0001.jpg")).isFile());
    EXPECT_FALSE(QFileInfo::exists(path("pics/bad")));
    EXPECT_FALSE(QFileInfo::exists(path("pics/locked")));
    EXPECT_EQ(host->callCount(plinth::ScriptedHost::Op::FunctionLog), 1);

    // The user replaces both files and starts again.
    ASSERT_TRUE(QDir(path("logging")).removeRecursively());
    // Saved under the same names, so the next run meets known paths with new content. The old run
    // logs were removed first, which leaves exactly one to read below.
    pk::save(path("src/bad.pdf"), {pk::filledPage(595, 842, 220, 40, 40)});
    pk::save(path("src/locked.pdf"), {pk::filledPage(595, 842, 220, 40, 40)});
    start();
    EXPECT_FALSE(log().contains(u8("处理失败"))) << log();
    EXPECT_EQ(frame(), "green");
    EXPECT_TRUE(QFileInfo(path("pics/bad/0001.jpg")).isFile());
    EXPECT_TRUE(QFileInfo(path("pics/locked/0001.jpg")).isFile());
    const QStringList runLogs = QDir(path("logging")).entryList({u8("底稿切分Pdf隔页运行日志_*")}, QDir::Files);
    ASSERT_EQ(runLogs.size(), 1);
    QFile runLog(path("logging/" + runLogs[0]));
    ASSERT_TRUE(runLog.open(QIODevice::ReadOnly));
    // Each picture tested has a line with its path before this marker. Cutting at the marker
    // leaves the bare paths.
    QStringList tested = QString::fromUtf8(runLog.readAll()).split("\r\n").filter(u8("    的处理时间为:  "));
    for (QString& t : tested)
        t = t.section(u8("    的处理时间为:  "), 0, 0);
    // Two worker processes finish in no fixed order, so the list is sorted before comparing.
    tested.sort();
    // good.pdf is not in the list: its picture from the first run was not tested again.
    EXPECT_EQ(tested, QStringList({path("pics/bad/0001.jpg"), path("pics/locked/0001.jpg")}));
}

// The worker's own folder tests, for folders that vanish after the page's:
// run on this thread, so every signal is handled at once.
TEST_F(PageTest, WorkerRefusesFoldersThatAreGone) {
    struct Case {
        QString old, pics, text;
    };
    const std::vector<Case> cases = {
        {"gone", "pics", u8("原路径不存在，请重新输入\n")},
        {"src", "gone", u8("保存文件不存在，请重新输入\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        fresh();
        mkdir("src");
        mkdir("pics");
        page().OldPdfPathEdit->setText(c.old);
        page().savaOnePdfEdit->setText(c.pics);
        // The worker is built by hand because a click would stop at the page's own folder checks.
        // The program path and processor count must therefore be set here too.
        DividerHunt::runThread worker(&page());
        worker.ExePath = fakeProgram();
        worker.processorCount = [] { return 8; };
        // run() is called directly instead of start(), so no second thread is made and the events
        // are complete when it returns.
        worker.run();
        EXPECT_EQ(worker.run_code, 0);
        EXPECT_EQ(log(), c.text);
        EXPECT_EQ(events, QStringList({"text:" + c.text, "color:fail", "reload", "quit"}));
        EXPECT_TRUE(worker.gaveUp);
        EXPECT_EQ(runRecord(), "");
        EXPECT_FALSE(programStarted());
    }
}

TEST_F(PageTest, WorkerFindsTheEndpointTableBesideItsLibrary) {
    DividerHunt::runThread worker(&page());
    const QString lib = QFileInfo(DividerHunt::defaultSheetsiftPath()).absolutePath();  // .../lib/Function
    EXPECT_TRUE(worker.urldb.endsWith("url.db")) << worker.urldb;
    EXPECT_FALSE(worker.urldb.contains("/lib/")) << worker.urldb;
    EXPECT_TRUE(lib.endsWith("/Function")) << lib;
    // A table that is not there is a failure, never a new file.
    EXPECT_THROW(worker.get_url("commit"), sqlitedb::SqlError);
    // SQLite by default creates a database that is not there when opening it, so the exception
    // alone would not prove that nothing was left behind.
    EXPECT_FALSE(QFileInfo::exists(worker.urldb));
}

// A run record that cannot be removed (held open on Windows): root is kept
// from it by the immutable flag, anyone else by a read-only folder.
TEST_F(PageTest, RunRecordThatCannotBeRemoved) {
    standardFolders();
    qputenv("FAKESIFT", "silent");
    start();
    ASSERT_EQ(runRecord(), path("src") + "|" + path("pics") + "|7|19");
    const QByteArray record = path("database/cut_Pdf_Db.db").toUtf8();
    const QByteArray folder = path("database").toUtf8();
    // Returns whether the record could be locked or released. Removing a file needs write
    // permission on its folder, which mode 0555 takes away; root passes over such permissions and
    // needs the file's immutable flag.
    const auto hold = [&](bool on) {
        if (geteuid() != 0)
            return chmod(folder.constData(), on ? 0555 : 0755) == 0;
        const int fd = open(record.constData(), O_RDONLY);
        int flags = 0;
        bool ok = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // The flags are read first and only this one bit is changed, so the file's other flags
        // survive. If reading failed, ok is false and nothing is written back.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            close(fd);
        return ok;
    };
    // Setting the flag depends on the file system and on the process's privileges, so a refusal
    // skips the test.
    if (!hold(true))
        GTEST_SKIP() << "the file system cannot keep the record";
    // The first run left this file; without removing it the test could not tell that the second
    // run started no program.
    QFile::remove(path("fake.ran"));
    events.clear();
    // A count other than the first run's 7, so that an overwritten record would show.
    page().processNumberEdit->setText("3");
    start();
    // Released before any check, and no ASSERT stands between locking and releasing: an early
    // return would leave a folder that cannot be cleaned up.
    hold(false);
    EXPECT_EQ(boxes->warnings, QStringList({u8("警告|切分PDF文件表目前已被打开。请关闭后使用！\n"),
                                            u8("警告|获取隔页信息插入失败！\n")}));
    EXPECT_EQ(events.mid(events.size() - 2), QStringList({"color:fail", "reload"}));
    EXPECT_EQ(runRecord(), path("src") + "|" + path("pics") + "|7|19");
    EXPECT_FALSE(programStarted());
    EXPECT_EQ(frame(), "red");
    EXPECT_TRUE(idle());
}
