// The index table page's run: every way it ends, the workbook a build
// writes (directly and through the catalogue matcher), the completion's
// passes, the error entry, and a workbook that cannot be written.
#include "pagekit.h"

#include "jsontext.h"
#include "ledger_forge.h"
#include "pytext.h"
#include "timetext.h"
#include "workbook.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <limits>

using namespace pagekit;
using IndexSheet::OcrTable;
using IndexSheet::RunThread;
using Op = plinth::ScriptedHost::Op;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The rows are out of order on purpose: sorted by name and page they read a 0002, a 0010, b 0002.
// Pages and scores are texts, and one score is null.
const std::vector<OcrRow> kRows = {
    {QString("b"), s("1 总则"), QString("0002"), QString("0.9"), QString("0.95")},
    {QString("a"), s("2-1 货币资金"), QString("0010"), QString("0.8"), QString("0.85")},
    {QString("a"), s("1 总则"), QString("0002"), std::nullopt, QString("0.9")},
};

// Builds the parameter text expected in a usage record. The ordered type keeps the folder in front
// of the level, so the result can be compared as a plain string.
std::string json(const QString& folder, int64_t level) {
    return common::asciiJson(nlohmann::ordered_json{{"FilePath", folder.toStdString()}, {"切分层级", level}})
        .toStdString();
}

class Run : public PageTest {
public:
    // A page whose output folder exists and whose table holds kRows.
    OcrTable& ready(const QString& level = "007") {
        makeOcrTable(kRows);
        OcrTable& p = page();
        p.tablePathEdit->setText(folder("out"));
        p.FileDeepEdit->setText(level);
        return p;
    }
    // Wires a button with an unknown caption to the same slot as the page's own buttons. It may
    // live on the stack because click() returns only after the run has ended.
    void clickOther() {
        QPushButton other(s("其他按钮"));
        QObject::connect(&other, &QPushButton::clicked, &page(), &OcrTable::startwork);
        click(&other);
    }
    QStringList logLines() const { return logText().split('\n', Qt::SkipEmptyParts); }
};

// Walks through the endings in which no workbook is written. The first six show a message and send
// no usage record; the last two fail on the database, which brings the error entry and one record.
TEST_F(Run, EveryWayARunEnds) {
    struct Ending {
        const char* what;
        std::function<void(Run&)> arrange;  // builds the page
        const char* button;                 // "build", "complete" or "other"
        const char* last;                   // the view's last text
        // The success flag and the count expected in the usage record. Without a value no record
        // may be sent; with one, the error entry is checked and `last` is ignored.
        std::optional<std::pair<int, int>> record;
        bool newName;
    };
    const std::vector<Ending> endings = {
        {"no folder, build", [](Run& t) { t.ready().tablePathEdit->clear(); }, "build", "文件路径不存在。\n",
         std::nullopt, false},
        {"missing folder, completion", [](Run& t) { t.ready().tablePathEdit->setText("/no/such/folder"); },
         "complete", "文件路径不存在。\n", std::nullopt, false},
        {"empty table, build",
         [](Run& t) {
             // ready() has already filled the table, so the second call is what empties it; the
             // page and its folder stay as they are.
             t.ready();
             makeOcrTable({});
         },
         "build", "数据库为内容为空，建议检查后继续。\n", std::nullopt, true},
        {"empty table, completion",
         [](Run& t) {
             t.ready();
             makeOcrTable({});
         },
         "complete", "数据库为内容为空，建议检查后继续。\n", std::nullopt, false},
        {"completion before a build", [](Run& t) { t.ready(); }, "complete",
         "请等待预览及修正执行完成后，再执行次功能！", std::nullopt, false},
        {"unknown caption", [](Run& t) { t.ready(); }, "other", "未知按钮被触发", std::nullopt, false},
        {"no ./database",
         [](Run& t) {
             // ready() can't be used here because it would create "./database" as a folder.
             t.page().tablePathEdit->setText(t.folder("out"));
             QFile f("database");  // a file where the folder should be
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         "build", "", std::pair{0, 0}, false},
        {"no TB_OCR",
         [](Run& t) {
             // The folder exists but holds no table file, so the failure comes from the query and
             // not from opening the database.
             QDir().mkpath("database");
             t.page().tablePathEdit->setText(t.folder("out"));
         },
         "complete", "", std::pair{0, 0}, false},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.what);
        // Every ending starts from nothing; a name or build flag left from the case before would
        // change what a completion does.
        fresh();
        e.arrange(*this);
        OcrTable& p = page();
        if (QString(e.button) == "build")
            click(p.SaveBtn);
        else if (QString(e.button) == "complete")
            click(p.improveBtn);
        else
            clickOther();
        ASSERT_NE(p.thread1, nullptr);
        const QString view = p.PtextEdit->toPlainText();
        const QString stamp = p.thread1->start_time;
        // The view was cleared and got the log's place first.
        EXPECT_TRUE(view.startsWith(s("保存运行日志的文件夹为：") + QDir::currentPath() + s("/log。\n运行日志文件名为：") +
                                    s("底稿识别OCR数据库内容保存到Excel运行日志_") + stamp + ".txt\n"))
            << view.toStdString();
        EXPECT_TRUE(QFileInfo::exists("log/" + s("底稿识别OCR数据库内容保存到Excel运行日志_") + stamp + ".txt"));
        EXPECT_TRUE(logText().startsWith(s("[开始处理]") + stamp + "\n"));
        if (e.record) {
            // The failure's handling: buttons back, the error entry, the trace, the record.
            EXPECT_EQ(events_.all.value(1), "enb");
            EXPECT_TRUE(view.contains(s("[Error]"))) << view.toStdString();
            EXPECT_TRUE(view.contains(s("[报错源文件位置]")));
            EXPECT_TRUE(logText().contains("Traceback")) << logText().toStdString();
        } else {
            EXPECT_TRUE(view.endsWith(s(e.last))) << view.toStdString();
            EXPECT_FALSE(events_.all.contains("dis"));  // buttons not touched by the run
            // The messages that end with a line break are expected in the log as well; the others
            // are checked in the view only.
            if (QString(e.last).endsWith('\n')) {
                EXPECT_TRUE(logText().endsWith(s(e.last)));
            }
        }
        const auto sent = records();
        ASSERT_EQ(sent.size(), e.record ? 1u : 0u);
        if (e.record) {
            EXPECT_EQ(sent[0].functionNumber, 318);
            EXPECT_EQ(sent[0].success, e.record->first);
            EXPECT_EQ(sent[0].count, e.record->second);
            EXPECT_TRUE(sent[0].note.startsWith(s("将OCR结果保存到Excel中，错误内容为:")));
        }
        // A build names its workbook before it finds the table empty, so the name is set although
        // no file is written. A completion leaves the name alone.
        EXPECT_EQ(p.name().isEmpty(), !e.newName);
        EXPECT_EQ(p.toExcel(), 0);
        EXPECT_TRUE(relayed_.isEmpty());
        EXPECT_TRUE(p.SaveBtn->isEnabled());
        EXPECT_TRUE(p.improveBtn->isEnabled());
        EXPECT_TRUE(QDir("out").isEmpty());  // no workbook
    }
}

// Both failures run on the same page, one after the other, and each must send its own record with
// the SQLite message in the note.
TEST_F(Run, DatabaseFailuresReachTheErrorEntry) {
    // "./database" is a file: SQLite cannot open the table's file.
    page().tablePathEdit->setText(folder("out"));
    { QFile f("database"); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
    click(page().SaveBtn);
    EXPECT_TRUE(page().PtextEdit->toPlainText().contains(s("[报错内容]unable to open database file")))
        << page().PtextEdit->toPlainText().toStdString();
    QFile::remove("database");

    // A missing file in an existing folder is created empty; the table is not there.
    QDir().mkpath("database");
    click(page().SaveBtn);
    EXPECT_TRUE(QFileInfo::exists("database/txt_OCR.db"));
    EXPECT_TRUE(page().PtextEdit->toPlainText().contains(s("[报错内容]no such table: TB_OCR")));
    EXPECT_TRUE(logText().contains("no such table: TB_OCR"));
    const auto sent = records();
    ASSERT_EQ(sent.size(), 2u);
    // Before the level is read, the record carries the field's level all the same.
    EXPECT_EQ(sent[1].params.toStdString(), json(folder("out"), 3));
    EXPECT_EQ(sent[1].note, s("将OCR结果保存到Excel中，错误内容为:no such table: TB_OCR"));
}

// Follows one build without a catalogue through all it leaves behind: the page's fields, the order
// of signals, the cells, the log and the usage record. Two rows with null keys are added to kRows
// to show where they are sorted.
TEST_F(Run, ABuildWritesTheSortedTableAsTexts) {
    std::vector<OcrRow> rows = kRows;
    rows.push_back({std::nullopt, QString("x"), QString("0001"), QString("1"), QString("1")});
    rows.push_back({QString("a"), QString("=1+1"), std::nullopt, QString("0.5"), QString("0.5")});
    makeOcrTable(rows);
    OcrTable& p = page();
    const QString out = folder("out");
    p.tablePathEdit->setText(out);
    p.FileDeepEdit->setText("007");
    click(p.SaveBtn);

    const QString stamp = p.thread1->start_time;
    // The start time has the form 2024_05_06_07_08_09; the file name carries its digits without
    // the underscores.
    const QString path = out + s("/文档处理控制表【基于OCR识别结果校验】_") + QString(stamp).remove('_') + ".xlsx";
    EXPECT_EQ(p.name(), path);
    EXPECT_EQ(p.thread1->name, path);
    EXPECT_EQ(p.toExcel(), 1);
    EXPECT_EQ(p.thread1->FileNum, 7);
    EXPECT_EQ(relayed_, QStringList{path});
    // mid(1) skips the text with the log's place. The buttons are released after the final text,
    // and the path is handed on last.
    EXPECT_EQ(events_.all.mid(1), (QStringList{"dis", "text:" + s("从SQlite到excel完成"), "enb", "path:" + path}));
    EXPECT_TRUE(p.PtextEdit->toPlainText().endsWith(s("\n从SQlite到excel完成")));

    const workbook::Table t = workbook::readTable(path);
    ASSERT_EQ(t.headings.size(), 16);
    EXPECT_EQ(t.headings[1], "OCRtext");
    EXPECT_EQ(t.headings[15], s("匹配到的内容"));
    // Each entry is the file name, a blank and the page. Nulls go last in both columns: the "a"
    // without a page follows "a 0010", and the row without a name ends the table.
    const QStringList order = {"a 0002", "a 0010", "a ", "b 0002", " 0001"};
    ASSERT_EQ(t.rows.size(), size_t(order.size()));
    for (size_t r = 0; r < t.rows.size(); ++r) {
        const auto& row = t.rows[r];
        EXPECT_EQ(row[0].toText() + " " + row[2].toText(), order[int(r)]);
        EXPECT_TRUE(row[2].isEmpty() || row[2].isText());  // "0002" stays a text
        // With no catalogue to match against, the last column repeats the recognised text and
        // columns 5 to 14 stay empty.
        EXPECT_EQ(row[15], row[1]);
        for (int c = 5; c < 15; ++c)
            EXPECT_TRUE(row[size_t(c)].isEmpty());
    }
    // Row 2 is the "a" without a page, the one whose text looks like a formula.
    EXPECT_TRUE(t.rows[2][1].isText());  // "=1+1" is no formula
    EXPECT_TRUE(t.rows[0][3].isEmpty());  // an empty score leaves no cell

    EXPECT_EQ(logLines(), (QStringList{s("[开始处理]") + stamp, s("读取数据库内容成功。"), s("[文件路径为]") + path,
                                       s("将数据库df保存到excel成功"), s("将数据库内容保存到Excel成功！"),
                                       s("从SQlite到excel完成")}));
    const auto sent = records();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].functionNumber, 318);
    EXPECT_EQ(sent[0].token, plinth::Token(QStringLiteral("tok-1")));
    EXPECT_EQ(sent[0].params.toStdString(), json(out, 7));
    EXPECT_EQ(sent[0].success, 1);
    EXPECT_EQ(sent[0].count, 1);
    EXPECT_EQ(sent[0].startTime, p.startTime());
    EXPECT_EQ(sent[0].note, s("将OCR结果保存到Excel中,从从SQlite到excel完成"));
    EXPECT_FALSE(sent[0].endTime.isEmpty());

    // An empty level or 0 means 3.
    for (const char* level : {"", "0"}) {
        p.FileDeepEdit->setText(level);
        click(p.SaveBtn);
        EXPECT_EQ(p.thread1->FileNum, 3) << level;
        EXPECT_EQ(records().back().params.toStdString(), json(out, 3)) << level;
    }
}

// A folder with a trailing slash must not give a double slash. The length limit counts code
// points, so a Chinese character in the file name weighs one.
TEST_F(Run, TheWorkbookPathFollowsTheJoinAndItsLength) {
    EXPECT_EQ(RunThread::workbookPath("D:/out", "2024_05_06_07_08_09"),
              s("D:/out/文档处理控制表【基于OCR识别结果校验】_20240506070809.xlsx"));
    EXPECT_EQ(RunThread::workbookPath("D:/out/", "2024_05_06_07_08_09"),
              s("D:/out/文档处理控制表【基于OCR识别结果校验】_20240506070809.xlsx"));

    makeOcrTable(kRows);
    OcrTable& p = page();
    // 208 code points of folder give a path of 249; one more is refused.
    const int pad = 208 - int(dir_->path().size()) - 1;
    // A very long temporary path would leave too little padding to reach the limit, so the test
    // stops here instead of misleading later.
    ASSERT_GT(pad, 10);
    for (int extra : {0, 1}) {
        const QString out = folder(QString(pad + extra, 'd'));
        p.tablePathEdit->setText(out);
        click(p.SaveBtn);
        const QString path = p.name();
        // The name is set even for the path that is refused, which is why its length can be read
        // from the page in both passes.
        EXPECT_EQ(common::cpLength(path), 249 + extra);
        EXPECT_EQ(QFileInfo::exists(path), extra == 0);
        if (extra == 0) {
            EXPECT_TRUE(logText().contains(s("[文件路径为]") + path));
        } else {
            EXPECT_TRUE(p.PtextEdit->toPlainText().endsWith(s("输出路径-文档控制表路径太长！请精简后再试\n")));
            EXPECT_FALSE(logText().contains(s("[文件路径为]") + path));
        }
    }
    // The refused path ends the run without a usage record; the one record belongs to the build
    // that succeeded.
    EXPECT_EQ(records().size(), 1u);
}

// With a catalogue the matcher fills the columns that a plain build leaves empty. The catalogue is
// in another order than the table, so the rows must be matched by content and not by position.
TEST_F(Run, ABuildWithACatalogueWritesTheMatchersTable) {
    OcrTable& p = ready();
    const plinth::Catalogue catalogue = {
        {QString("2-1"), s("货币资金"), s("银行 存款")},
        {QString("1"), s("总则"), std::nullopt},
        {QString("9"), s("其他")},
    };
    p.setDraftTable(catalogue);
    click(p.SaveBtn);
    // A catalogue handed over after the start never reaches the run.
    p.setDraftTable(plinth::Catalogue{{s("后来的目录")}});

    const workbook::TextTable t = workbook::readTextTable(p.name());
    ASSERT_EQ(t.headings.size(), 16);
    ASSERT_EQ(t.rows.size(), 3);
    EXPECT_EQ(t.rows[0][0] + t.rows[0][2], "a0002");  // the matcher is given the sorted rows
    EXPECT_EQ(t.rows[1][0] + t.rows[1][2], "a0010");
    EXPECT_EQ(t.rows[2][0] + t.rows[2][2], "b0002");
    // This is the catalogue row as the start flattened it: "2-1" and the second value joined, then
    // the third in brackets with its blank removed.
    EXPECT_EQ(t.rows[1][15], s("2-1货币资金(银行存款)"));
    EXPECT_EQ(t.rows[0][15], s("1总则"));
    EXPECT_FALSE(t.rows[0][5].isEmpty());
    for (const QStringList& row : t.rows)
        for (const QString& cell : row)
            EXPECT_FALSE(cell.contains(s("后来的目录")));

    const QString stamp = p.thread1->start_time;
    // The line about the successful match is expected twice, so the list compares the whole log
    // and not just the presence of each line.
    EXPECT_EQ(logLines(), (QStringList{s("[开始处理]") + stamp, s("读取数据库内容成功。"), s("[文件路径为]") + p.name(),
                                       s("OCR结果与底稿目录匹配成功！"), s("OCR结果与底稿目录匹配成功！"),
                                       s("开始将数据库df保存到excel！"), s("将数据库df保存到excel成功！"),
                                       s("将数据库内容保存到Excel成功"), s("从SQlite到excel完成")}));
    EXPECT_EQ(records().at(0).success, 1);
    EXPECT_FALSE(p.PtextEdit->toPlainText().contains(s("未上传底稿目录")));
}

// Rows whose "1-1" stands before both of its possible parents.
const std::vector<OcrRow> kMisplaced = {
    {QString("a"), s("1-1 概况"), QString("0002"), QString("0.9"), QString("0.9")},
    {QString("a"), s("1 总则"), QString("0003"), QString("0.9"), QString("0.9")},
    {QString("a"), s("1 附则"), QString("0004"), QString("0.9"), QString("0.9")},
};

// A build has to come first, because a completion works on the workbook it named. The events and
// the log are then cleared so that what follows belongs to the completion alone.
TEST_F(Run, ACompletionRunsTheThreePassesOnTheLastBuild) {
    makeOcrTable(kMisplaced);
    OcrTable& p = page();
    p.tablePathEdit->setText(folder("out"));
    p.FileDeepEdit->setText("99999999999");
    std::vector<int> layers;
    // The seam notes the level and still calls the real pass, so the workbook checked below is a
    // genuine result.
    IndexSheet::seams().compute_new_filename_new_loc = [&](const QString& path, int layer) {
        layers.push_back(layer);
        ledger_forge::compute_new_filename_new_loc(path, layer);
    };
    click(p.SaveBtn);
    const QString path = p.name();
    events_ = {};
    dropLogs();
    click(p.improveBtn);

    EXPECT_EQ(p.thread1->name, path);
    // The pass takes an int, so 99999999999 is cut to the largest int instead of wrapping round.
    // The usage record further down keeps the full number.
    EXPECT_EQ(layers, std::vector<int>{std::numeric_limits<int>::max()});
    const workbook::TextTable t = workbook::readTextTable(path);
    EXPECT_EQ(t.headings, ledger_forge::kHeadings);
    ASSERT_EQ(t.rows.size(), 4);  // the page-1 row in front
    // Rows are counted as the sheet shows them: the headings are row 1, the added page-1 row is 2,
    // and "1-1" is 3. Its two possible parents, both with index 1, stand below it in rows 4 and 5,
    // and that is reported.
    const QString report = s("Excel表中的第3行，索引为1-1的内容。其父索引1，所处的位置为4，5位置异常！\n");
    const QString view = p.PtextEdit->toPlainText();
    EXPECT_TRUE(view.contains(report)) << view.toStdString();
    EXPECT_TRUE(view.endsWith(s("完善excel完成\n")));
    EXPECT_EQ(events_.texts().mid(1), (QStringList{report, s("完善excel完成\n")}));
    EXPECT_EQ(events_.all.value(1), "dis");
    // The last event is the closing text, so a completion releases the buttons before it, while a
    // build does so after its text.
    EXPECT_EQ(events_.all.value(events_.all.size() - 2), "enb");
    const QString stamp = p.thread1->start_time;
    // The report ends with a line break that splitting the log takes away, hence chopped(1).
    EXPECT_EQ(logLines(), (QStringList{s("[开始处理]") + stamp, s("读取数据库内容成功。"), s("开始执行fill_tb_index！"),
                                       s("执行fill_tb_index成功！"), report.chopped(1),
                                       s("compute_new_filename_new_loc执行完成"), s("完善excel完成")}));
    const auto sent = records();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].success, 1);
    EXPECT_EQ(sent[1].count, 1);
    EXPECT_EQ(sent[1].note, s("将OCR结果保存到Excel中,完善完成"));
    EXPECT_EQ(sent[1].params.toStdString(), json(folder("out"), 99999999999));
    EXPECT_TRUE(relayed_.size() == 1);  // only the build hands a path on
}

// A missing workbook is an expected ending, not an error: the record has success 0 but count 1,
// whereas a failure has 0 for both, and no error entry is shown.
TEST_F(Run, ACompletionWithoutItsWorkbookAsksForABuild) {
    OcrTable& p = ready();
    click(p.SaveBtn);
    ASSERT_TRUE(QFile::remove(p.name()));
    events_ = {};
    click(p.improveBtn);
    // The comparison covers the whole view, so the text with the log's place must have been
    // cleared before the message.
    EXPECT_EQ(p.PtextEdit->toPlainText(), s("请从SQlite中导出Excel，如已导出请关闭相关Excel!"));
    EXPECT_EQ(events_.all.mid(1), (QStringList{"dis", "text:" + s("请从SQlite中导出Excel，如已导出请关闭相关Excel!"), "enb"}));
    const auto sent = records();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].success, 0);
    EXPECT_EQ(sent[1].count, 1);
    EXPECT_EQ(sent[1].note, s("将OCR结果保存到Excel中"));
}

// The first pass may fail without ending the run: its reason goes to the log, the later passes go
// on, and the record still reports success.
TEST_F(Run, AFailedFirstPassIsOnlyLogged) {
    makeOcrTable(kMisplaced);
    OcrTable& p = page();
    p.tablePathEdit->setText(folder("out"));
    click(p.SaveBtn);
    // This completion uses the real passes and leaves the columns the later ones depend on;
    // without it the second completion would have nothing to work on.
    click(p.improveBtn);
    // A second completion of a completed workbook whose first pass fails:
    // the other two still run on the columns the first completion made.
    IndexSheet::seams().fill_tb_index = [](const QString&) { FOLVANE_FAIL(s("Excel表第2行的页码不是整数")); };
    dropLogs();
    click(p.improveBtn);
    const QString log = logText();
    EXPECT_TRUE(log.contains(s("开始执行fill_tb_index！\n执行fill_tb_index失败,失败原因为Excel表第2行的页码不是整数\n")));
    EXPECT_FALSE(log.contains(s("执行fill_tb_index成功！")));
    EXPECT_TRUE(log.endsWith(s("compute_new_filename_new_loc执行完成\n完善excel完成\n")));
    EXPECT_EQ(records().back().success, 1);
    EXPECT_EQ(records().back().count, 1);
}

// The entry must name the file and line where the failure was raised, here inside the test's own
// seam, not the place where the run caught it.
TEST_F(Run, AFailureShowsTheErrorEntryFromItsSite) {
    OcrTable& p = ready();
    click(p.SaveBtn);
    int line = 0;
    IndexSheet::seams().compute_new_filename_new_loc = [&](const QString&, int) {
        // __LINE__ + 1 is the line of the failure just below. The two statements must stay
        // directly under each other; any line put between them makes the expected number wrong.
        line = __LINE__ + 1;
        FOLVANE_FAIL(QStringLiteral("No engine for filetype: 'xls'"));
    };
    events_ = {};
    click(p.improveBtn);
    QStringList texts = events_.texts();
    // The six texts are the log's place, the time, the message, a hint, the source file and the
    // line number.
    ASSERT_EQ(texts.size(), 6);  // the log's place, then the entry
    EXPECT_TRUE(texts[1].startsWith("[Error]"));
    // The time differs from run to run, so only the length is compared, against a sample of the
    // same form.
    EXPECT_EQ(texts[1].size(), QString("[Error]2024_05_06_07_08_09\n").size());
    EXPECT_EQ(texts.mid(2), (QStringList{s("[报错内容]No engine for filetype: 'xls'\n"), s("后缀名不正确"),
                                         s("[报错源文件位置]run_test.cpp\n"),
                                         s("[报错源码行数]") + QString::number(line) + "\n"}));
    // The hint has no line break, so the next text follows it on the same line of the view.
    EXPECT_TRUE(p.PtextEdit->toPlainText().contains(s("后缀名不正确[报错源文件位置]")));
    EXPECT_EQ(events_.all.mid(1, 2), (QStringList{"dis", "enb"}));  // the buttons come back first
    EXPECT_TRUE(logText().contains(s("No engine for filetype: 'xls' (run_test.cpp:")));
    const auto sent = records();
    EXPECT_EQ(sent.back().success, 0);
    EXPECT_EQ(sent.back().count, 0);
    EXPECT_EQ(sent.back().note, s("将OCR结果保存到Excel中，错误内容为:No engine for filetype: 'xls'"));
    EXPECT_EQ(p.toExcel(), 1);  // as the build left it
}

// The write fails late, after the workbook has been named and its target exists. The run must then
// report a failure, hand on no path, keep the build flag at 0 and leave the old file untouched.
TEST_F(Run, AWorkbookThatCannotBeWrittenEndsTheRunAsAFailure) {
    std::vector<OcrRow> rows = kRows;
    // A cell holds at most 32767 characters, so 40000 make the write itself fail.
    rows[0][1] = QString(40000, 'x');  // longer than a cell may hold
    makeOcrTable(rows);
    OcrTable& p = page();
    const QString out = folder("out");
    p.tablePathEdit->setText(out);
    // Earlier workbooks of the same name stay whole.
    const QDateTime now = QDateTime::currentDateTime();
    workbook::TextTable earlier;
    earlier.headings = QStringList{"old"};
    earlier.rows = {QStringList{"kept"}};
    // The file name carries the second in which the run starts, which isn't known beforehand.
    // Files for this second and the next four make sure that the build meets an existing one.
    for (int sec = 0; sec < 5; ++sec)
        workbook::writeTable(RunThread::workbookPath(out, common::fileStamp(now.addSecs(sec))), earlier);
    click(p.SaveBtn);

    const QString log = logText();
    EXPECT_TRUE(log.contains(s("将数据库df保存到excel失败,失败原因为"))) << log.toStdString();
    EXPECT_FALSE(log.contains(s("将数据库df保存到excel成功")));
    EXPECT_FALSE(log.contains(s("将数据库内容保存到Excel成功")));
    EXPECT_FALSE(log.contains(s("从SQlite到excel完成")));
    EXPECT_TRUE(log.contains("Traceback"));
    EXPECT_EQ(p.toExcel(), 0);
    EXPECT_TRUE(relayed_.isEmpty());
    EXPECT_FALSE(events_.all.join('|').contains("path:"));
    EXPECT_TRUE(p.PtextEdit->toPlainText().contains(s("[Error]")));
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].success, 0);
    EXPECT_EQ(records()[0].count, 0);
    // If the run started later than the prepared seconds, its name would match none of the files
    // and the next check would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(p.name()));
    EXPECT_EQ(workbook::readTextTable(p.name()).rows, earlier.rows);
    // The five files are those prepared above; a sixth would be a leftover of the failed write.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 5);  // no temporary left behind
}

// The build must keep its result, its path and its closing text when the record is refused. A
// single call shows that sending isn't tried again.
TEST_F(Run, ARecordTheHostRefusesChangesNothingElse) {
    OcrTable& p = ready();
    host_->failAlways(Op::FunctionLog, "usage service down");
    click(p.SaveBtn);
    EXPECT_EQ(p.toExcel(), 1);
    EXPECT_EQ(relayed_, QStringList{p.name()});
    EXPECT_TRUE(p.PtextEdit->toPlainText().endsWith(s("从SQlite到excel完成")));
    EXPECT_EQ(host_->callCount(Op::FunctionLog), 1);
}

// The result doesn't follow the order in the text: the line break and the tab come before "|"
// there but are listed last, and as words, because the characters themselves would not be visible
// in a message.
TEST_F(Run, FindIlegalCharacterIsTheBuildersOwn) {
    EXPECT_EQ(RunThread::find_ilegal_character(s("a/b:c\n\td|")),
              (QStringList{"/", ":", "|", s("回车"), "tab"}));
}

}  // namespace
