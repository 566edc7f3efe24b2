// Runs through the page with the real volume splitter on generated PDFs and
// workbooks.
#include "pagefixture.h"

#include "childrun.h"
#include "osfile.h"
#include "pdftestkit.h"
#include "workbook.h"

#include <csignal>

using namespace pagetest;
using Ids = std::vector<int>;

namespace {

// One table row as a map from column number to cell text; columns not named stay empty. An empty
// volume name adds the row's pages to the volume begun above it.
std::map<int, QString> row(const char* source, int page, const char* index, const char* volume = "") {
    return {{1, u(source)}, {3, QString::number(page)}, {16, u(index) + u(" 标题")}, {18, u(index)}, {22, u(volume)}};
}

class RealSplit : public PageTest {
public:
    void SetUp() override {
        PageTest::SetUp();
        makePage();
        validRun();
    }
    void source(const char* name, int pages) { pdftestkit::makePdf(path("src/") + u(name) + ".pdf", pages); }
    void table(const std::vector<std::map<int, QString>>& rows) { pdftestkit::makeWorkbook(relayTable, pdftestkit::controlHeadings(), rows); }
    // Runs the split as a run killed once the splitter is done: nothing is
    // moved and the journal is left; returns the journal.
    QByteArray killedBeforeTheMoves() {
        QByteArray journal;
        page->splitter = [&](const QString& tb, const QString& scr, const QString& dst, bool keep,
                             const common::TextSink& sink, const QString& log, const volume_cleave::SplitNotes& notes) {
            volume_cleave::split_pdfs_in_tb(tb, scr, dst, keep, sink, log, notes);
            QFile f(path("out/.切分进行中.txt"));
            if (f.open(QIODevice::ReadOnly))
                journal = f.readAll();
            return volume_cleave::SourceNames{};
        };
        start();
        page->splitter = volume_cleave::split_pdfs_in_tb;
        return journal;
    }
    QStringList results() const {
        const auto t = workbook::readTextTable(relayTable);
        QStringList values;
        const int c = t.column(u("是否成功"));
        for (const auto& r : t.rows)
            values << (c < 0 ? QStringLiteral("<none>") : r[c]);
        return values;
    }
};

}  // namespace

TEST_F(RealSplit, VolumesAreWrittenAndOnlyFullySplitSourcesMoved) {
    source("a", 6);
    source("b", 4);
    source("c", 3);
    table({row("a", 1, "1", "1  总则"), row("a", 4, "1-1"), row("b", 1, "2", "2/坏名"), row("c", 1, "3", "3  附件")});
    start();
    EXPECT_EQ(pdftestkit::pageIds(path("out/1  总则.pdf")), (Ids{2, 3, 5, 6}));
    EXPECT_EQ(pdftestkit::pageIds(path("out/3  附件.pdf")), (Ids{2, 3}));
    EXPECT_EQ(results(), (QStringList{"", "", u("异常"), ""}));
    EXPECT_TRUE(QFile::exists(path("moved/a.pdf")));
    EXPECT_TRUE(QFile::exists(path("moved/c.pdf")));
    EXPECT_TRUE(QFile::exists(path("src/b.pdf")));  // its volume failed
    EXPECT_FALSE(QFile::exists(path("moved/b.pdf")));
    const QString view = page->plainTextEdit->toPlainText();
    EXPECT_TRUE(view.startsWith(u("即将开始处理文档\n") + path("out/2/坏名.pdf") + u(",中包含特别符号无法创建文件， 原pdf文件为")))
        << view.toStdString();
    EXPECT_TRUE(view.endsWith(u("原pdf文件为") + path("src/b.pdf") + u("\n处理文件失败：1个分册未写出")))
        << view.toStdString();
    EXPECT_EQ(frame(), kRed);
    EXPECT_TRUE(idle());
    const QString log = runLog();
    EXPECT_TRUE(log.contains(u("[要移动的集合]a,c\r\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(u("报错======")));

    // Separators kept on a second run: the volumes get "_重复" names.
    page->checkBox->setChecked(true);
    source("c", 3);
    table({row("c", 1, "3", "3  附件")});
    start();
    EXPECT_EQ(pdftestkit::pageIds(path("out/3  附件_重复.pdf")), (Ids{1, 2, 3}));
    EXPECT_EQ(page->plainTextEdit->toPlainText(), u("即将开始处理文档\n处理文件成功"));
    EXPECT_EQ(frame(), kGreen);
}

// A volume that is not written (its write fails, its pages lie outside its
// PDF, its row has an empty "文件名" under merged cells) is shown on a line
// of its own, and the run ends in the failure look with the count; the
// other volumes are written and their sources moved.
TEST_F(RealSplit, ARunWithAFailedVolumeEndsInTheFailureLook) {
    struct Case {
        const char* what;
        std::function<void(RealSplit&)> prepare;
        bool sizeLimit;  // the run in a child whose files may not grow past 64 KiB
        QStringList lines;  // after "即将开始处理文档\n", before the closing line
        QStringList results;
    } cases[] = {
        {"a write that fails",
         [](RealSplit& t) {
             pdftestkit::makeBulkyPdf(t.path("src/a.pdf"), 3, 40000);
             t.table({row("a", 1, "1", "1  大"), row("b", 1, "2", "2  小")});
         },
         true, {common::osErrorText(EFBIG, u("@1  大.pdf")) + "\n"}, {u("异常"), ""}},
        {"a start page beyond the end",
         [](RealSplit& t) {
             t.source("a", 32);
             t.table({row("a", 1, "1", "1  甲"), row("a", 99, "2", "2  乙"), row("b", 1, "3", "3  丙")});
         },
         false,
         {u("@1  甲.pdf 未写出，第3行的页码超出范围: 第99页, 文件共32页\n"),
          u("@2  乙.pdf 未写出，第3行的页码超出范围: 第99页, 文件共32页\n")},
         {u("异常"), u("异常"), ""}},
        {"merged source names",
         [](RealSplit& t) {
             t.source("a", 8);
             t.table({row("a", 1, "1", "1  甲"), row("", 4, "2", "2  乙"), row("b", 1, "3", "3  丙")});
         },
         false, {u("@2  乙.pdf 未写出，第3行的文件名为空\n")}, {"", u("异常"), ""}},
    };
    for (const Case& c : cases) {
        for (const char* folder : {"src", "out", "moved"}) {
            QDir(path(u(folder))).removeRecursively();
            mkdir(u(folder));
        }
        source("b", 2);
        c.prepare(*this);
        QString view, look;
        if (c.sizeLimit) {
            const std::string said = childrun::inChild([&] {
                signal(SIGXFSZ, SIG_IGN);
                childrun::limit(RLIMIT_FSIZE, 64 << 10);
                start();
                return (page->plainTextEdit->toPlainText() + QChar(0) + frame()).toStdString();
            });
            view = QString::fromStdString(said).section(QChar(0), 0, 0);
            look = QString::fromStdString(said).section(QChar(0), 1);
        } else {
            start();
            view = page->plainTextEdit->toPlainText();
            look = frame();
        }
        const QString lines = c.lines.join(QString()).replace(u("@"), path("out/"));
        EXPECT_EQ(view, u("即将开始处理文档\n") + lines + u("处理文件失败：%1个分册未写出").arg(c.lines.size()))
            << c.what;
        EXPECT_EQ(look, kRed) << c.what;
        EXPECT_EQ(results(), c.results) << c.what;
        EXPECT_TRUE(QFile::exists(path("src/a.pdf"))) << c.what;  // its volume failed
        EXPECT_TRUE(QFile::exists(path("moved/b.pdf"))) << c.what;
        EXPECT_TRUE(QDir(path("out/空文件夹")).isEmpty()) << c.what;  // no placeholder for a failed volume
    }
}

TEST_F(RealSplit, AWorkbookTheSplitterCannotReadFailsTheMainPart) {
    source("a", 2);
    // The extension and the file's existence satisfy the page, so the failure comes from the
    // splitter when it reads the content.
    writeFile(relayTable, "PK not really a workbook");
    mkdir("out/空文件夹");
    writeFile(path("out/空文件夹/earlier.txt"), "kept");
    start();
    // The folders are made before the splitter runs, so they are there although it failed.
    for (const char* folder : {"空文件夹", "空txt样式1", "空txt样式2", "空txt样式3", "空txt样式4"})
        EXPECT_TRUE(QFileInfo(path("out/") + u(folder)).isDir()) << folder;
    EXPECT_TRUE(QFile::exists(path("out/空文件夹/earlier.txt")));
    EXPECT_TRUE(QFile::exists(path("src/a.pdf")));
    // Guards the access to seen[1] below.
    ASSERT_GE(seen.size(), 5);
    // The wording belongs to the workbook reader, so it is taken from the signal, without the five
    // characters of "text:", and then expected unchanged in the view and the log.
    const QString failure = seen[1].mid(5);
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(seen, (QStringList{u("text:处理文件失败"), u("text:") + failure, "btnEn", "color:fail", "btnEn"}));
    EXPECT_EQ(page->plainTextEdit->toPlainText(), u("即将开始处理文档\n处理文件失败") + failure);
    const QString stamp = logFiles().value(0).mid(u("切分PDF功能运行日志_").size()).chopped(4);
    EXPECT_EQ(runLog(), u("[开始执行切分功能]") + stamp + "\r\n" + failure + " \r\n");
    const auto calls = host->calls(Op::FunctionLog);
    ASSERT_EQ(calls.size(), 2u);
    const QString params = u(R"({"FilePath": "%1", "oldPath": "%2", "savePath": "%3", "num1": 0})")
                               .arg(path("\\u8868.xlsx"), path("src"), path("out"));
    const plinth::UsageRecord& begin = calls[0].record;
    const plinth::UsageRecord& end = calls[1].record;
    // The first record is written before the outcome is known and therefore counts as a success;
    // the second one carries the failure.
    EXPECT_EQ(std::make_tuple(begin.functionNumber, begin.params, begin.success, begin.count, begin.note),
              std::make_tuple(319, params, 1, 1, u("开始获取隔页PDF")));
    EXPECT_EQ(std::make_tuple(end.functionNumber, end.params, end.success, end.count, end.note),
              std::make_tuple(319, params, 0, 0, u("获取失败隔页PDF")));
    EXPECT_EQ(begin.startTime, page->startTime);
    EXPECT_EQ(end.startTime, page->startTime);
    EXPECT_EQ(frame(), kRed);
    EXPECT_TRUE(idle());
}

// The splitter gives up after a long stretch of empty rows. B's row lies behind it, so B is
// neither split nor moved, while A completes as usual.
TEST_F(RealSplit, ASourceBehindFiftyOneEmptyRowsIsNotMoved) {
    source("A", 2);
    source("B", 2);
    std::vector<std::map<int, QString>> rows{row("A", 1, "1", "1  甲")};
    // Row 0 is A, so a size of 52 adds 51 empty rows and B lands at index 52.
    rows.resize(52);  // 51 empty rows
    rows.push_back(row("B", 1, "2", "2  乙"));
    table(rows);
    start();
    EXPECT_TRUE(QFile::exists(path("moved/A.pdf")));
    EXPECT_FALSE(QFile::exists(path("out/2  乙.pdf")));  // the walk stopped before B
    EXPECT_TRUE(QFile::exists(path("src/B.pdf"))) << "the splitter returned a source it never split";
}

// A run killed once the splitter is done (its journal left, nothing moved)
// and started again: the volumes and the empty volume's placeholders are
// removed and written again, each once.
TEST_F(RealSplit, ARunKilledAfterTheSplitWritesVolumesAndPlaceholdersOnceWhenStartedAgain) {
    source("c", 6);
    table({row("c", 1, "1", "1  甲"), row("c", 3, "2", "警告乙"), row("c", 4, "3", "3  丙")});
    const QByteArray journal = killedBeforeTheMoves();
    ASSERT_FALSE(journal.isEmpty());
    writeFile(path("out/.切分进行中.txt"), journal);
    start();
    const auto files = [this](const char* folder) { return QDir(path("out/") + u(folder)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); };
    EXPECT_EQ(files(""), (QStringList{u("1  甲.pdf"), u("3  丙.pdf"), u("空txt样式1"), u("空txt样式2"), u("空txt样式3"),
                                      u("空txt样式4"), u("空文件夹")}));
    EXPECT_EQ(files("空文件夹"), QStringList{u("警告乙")});
    for (const char* folder : {"空txt样式1", "空txt样式2", "空txt样式3", "空txt样式4"})
        EXPECT_EQ(files(folder), QStringList{u("警告乙.txt")}) << folder;
    EXPECT_EQ(page->plainTextEdit->toPlainText(), u("即将开始处理文档\n处理文件成功"));
    EXPECT_TRUE(QFile::exists(path("moved/c.pdf")));
}

// Killed while it moved the sources: the rerun finishes what is left and
// leaves the sources already moved, with their volumes, as they are.
TEST_F(RealSplit, ARunKilledWhileItMovedTheSourcesIsFinishedWhenStartedAgain) {
    source("a", 4);
    source("b", 3);
    table({row("a", 1, "1", "1  甲"), row("b", 1, "2", "2  乙")});
    const QByteArray journal = killedBeforeTheMoves();
    ASSERT_FALSE(journal.isEmpty());
    // The killed run had moved a, not yet b.
    ASSERT_TRUE(QFile::rename(path("src/a.pdf"), path("moved/a.pdf")));
    writeFile(path("out/.切分进行中.txt"), journal + "[\"" + QByteArray("移动") + "\",\"a\"]\n");
    start();
    EXPECT_EQ(QDir(path("out")).entryList({"*.pdf"}, QDir::Files), (QStringList{u("1  甲.pdf"), u("2  乙.pdf")}));
    EXPECT_EQ(pdftestkit::pageIds(path("out/2  乙.pdf")), (Ids{2, 3}));
    EXPECT_EQ(page->plainTextEdit->toPlainText(), u("即将开始处理文档\n处理文件成功"));
    EXPECT_EQ(frame(), kGreen);
    EXPECT_TRUE(QFile::exists(path("moved/a.pdf")));
    EXPECT_TRUE(QFile::exists(path("moved/b.pdf")));
    EXPECT_FALSE(QFile::exists(path("out/.切分进行中.txt")));
    EXPECT_EQ(results(), (QStringList{"", ""}));
}
