// Runs through the page with the real volume splitter on generated PDFs and
// workbooks.
#include "pagefixture.h"

#include "pdftestkit.h"
#include "workbook.h"

using namespace pagetest;
using Ids = std::vector<int>;

namespace {

// One table row as a map from column number to cell text; columns not named stay empty. An empty
// volume name adds the row's pages to the volume begun above it.
std::map<int, QString> row(const char* source, int page, const char* index, const char* volume = "") {
    return {{1, u(source)}, {3, QString::number(page)}, {16, u(index) + u(" 标题")}, {18, u(index)}, {22, u(volume)}};
}

// Leaves the page's splitter as it was built, so the real one runs.
class RealSplit : public PageTest {
public:
    // validRun() leaves a dummy file at the workbook's path; table() then writes a real workbook
    // over it, which is why table() belongs after the set-up.
    void SetUp() override {
        PageTest::SetUp();
        makePage();
        validRun();
    }
    void source(const char* name, int pages) { pdftestkit::makePdf(path("src/") + u(name) + ".pdf", pages); }
    void table(const std::vector<std::map<int, QString>>& rows) { pdftestkit::makeWorkbook(relayTable, pdftestkit::controlHeadings(), rows); }
    // Reads the result column back from the workbook on disk, so it shows what the run wrote
    // there: 异常 for a failed row and nothing for the others.
    QStringList results() const {
        const auto t = workbook::readTextTable(relayTable);
        QStringList values;
        const int c = t.column(u("是否成功"));
        for (const auto& r : t.rows)
            values << r[c];
        return values;
    }
};

}  // namespace

// The separator pages are left out of the volumes: a has six pages with separators at 1 and 4, so
// its volume holds 2, 3, 5 and 6. The slash in b's volume name points into a folder "2" that does
// not exist, so that volume fails and b stays where it is.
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
    EXPECT_TRUE(view.endsWith(u("处理文件成功")));
    EXPECT_EQ(frame(), kGreen);
    EXPECT_TRUE(idle());
    const QString log = runLog();
    // The log names the sources chosen for moving before any move, so b's absence shows that it
    // was never considered, not that its move failed.
    EXPECT_TRUE(log.contains(u("[要移动的集合]a,c\r\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(u("报错======")));

    // Separators kept on a second run: the volumes get "_重复" names.
    page->checkBox->setChecked(true);
    // The first run moved c away, so it has to be made again.
    source("c", 3);
    table({row("c", 1, "3", "3  附件")});
    start();
    // The plain name is taken by the first run's volume, and page 1, the separator, is now part of
    // the result.
    EXPECT_EQ(pdftestkit::pageIds(path("out/3  附件_重复.pdf")), (Ids{1, 2, 3}));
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
