/*
 * Checks how split_pdfs_in_tb cuts source PDFs into volumes as the rows of a control workbook
 * direct, and how the bookmark function nests titles by their leading index. A test makes sources
 * whose pages carry ids, writes a table of row() entries, runs the split, then reads back volumes,
 * outlines, the workbook's result column, sink messages and the log. All tests but the last use
 * the SplitByWorkbook fixture, which gives each its own temporary directory. The expected return
 * value names the sources cut without a failed volume, closed by std::nullopt.
 */
#include "volume_cleave.h"

#include "pdftestkit.h"

#include "cleave_cut.h"
#include "cleave_walk.h"
#include "failure.h"
#include "workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using pdftestkit::outlineLines;
using volume_cleave::split_pdfs_in_tb;
using Ids = std::vector<int>;
using Lines = std::vector<QString>;
using Names = volume_cleave::SourceNames;

namespace {

// The column numbers follow pdftestkit::controlHeadings. A row with a volume name starts a volume;
// one without it marks a separator page inside the volume above.
std::map<int, QString> row(const QString& source, const QString& page, const QString& text, const QString& index,
                           const QString& volume = QString())
{
    return {{1, source}, {3, page}, {16, text}, {18, index}, {22, volume}};
}

// Keeps the folders, workbook and log of one test under a single temporary directory, which is
// removed with the fixture, and records in shown what the split reports.
class SplitByWorkbook : public ::testing::Test {
public:
    // The five inner folders receive the placeholders of empty volumes. Calling this again is
    // harmless, as mkdir leaves an existing folder alone; the page range test relies on that to
    // rebuild a deleted output folder.
    void SetUp() override
    {
        QDir(dir.path()).mkdir(QStringLiteral("src"));
        QDir(dir.path()).mkdir(QStringLiteral("out"));
        for (const char* folder : {"空文件夹", "空txt样式1", "空txt样式2", "空txt样式3", "空txt样式4"})
            QDir(out()).mkdir(QString::fromUtf8(folder));
    }
    QString src() const { return dir.filePath(QStringLiteral("src")); }
    QString out() const { return dir.filePath(QStringLiteral("out")); }
    QString book() const { return dir.filePath(QStringLiteral("表.xlsx")); }
    QString log() const { return dir.filePath(QStringLiteral("run.txt")); }
    QString vol(const QString& name) const { return out() + QLatin1Char('/') + name; }
    void source(const QString& name, int pages) { pdftestkit::makePdf(src() + QLatin1Char('/') + name + ".pdf", pages); }
    void table(const std::vector<std::map<int, QString>>& rows) { pdftestkit::makeWorkbook(book(), pdftestkit::controlHeadings(), rows); }
    // keep says whether separator pages stay in the volumes: true leaves them in, false drops
    // them.
    Names run(bool keep) { return split_pdfs_in_tb(book(), src(), out(), keep, sink, log()); }
    // The "是否成功" column read back, one entry a row.
    QStringList results() const
    {
        const auto t = workbook::readTextTable(book());
        QStringList values;
        const int c = t.column(QStringLiteral("是否成功"));
        for (const auto& r : t.rows)
            values << (c < 0 ? QStringLiteral("<none>") : r[c]);
        return values;
    }

    QTemporaryDir dir;
    QStringList shown;
    // Captures this, so messages land in shown in the order they are sent; tests that run several
    // cases have to clear the list between them.
    common::TextSink sink = [this](const QString& t) { shown << t; };
};

// A source of 20 pages with separators on pages 1, 4, 9, 12 and 15; volumes
// start on pages 1 and 9.
void workedExample(SplitByWorkbook& t)
{
    t.source(QStringLiteral("a"), 20);
    // Index and title stand close together in these texts, while the outlines show them with two
    // spaces between: "1-1货币资金" becomes "1-1  货币资金".
    t.table({row("a", "0001", "1总则", "1", "1  总则"), row("a", "0004", "1-1货币资金", "1-1"),
             row("a", "0009", "2 资产", "2", "2  资产"), row("a", "0012", "2-1存货", "2-1"),
             row("a", "0015", "2-1-1原材料", "2-1-1")});
}

TEST_F(SplitByWorkbook, SeparatorsLeftOut)
{
    workedExample(*this);
    EXPECT_EQ(run(false), (Names{QStringLiteral("a"), std::nullopt}));
    const QString first = vol("1  总则.pdf"), second = vol("2  资产.pdf");
    // Volume 1 spans pages 1 to 8 and loses separators 1 and 4. The bookmark of page 4 moves to
    // the next page that is kept, source page 5, which is the third in the volume.
    EXPECT_EQ(pdftestkit::pageIds(first), (Ids{2, 3, 5, 6, 7, 8}));
    EXPECT_EQ(outlineLines(first), (Lines{"0 1-1  货币资金 @3"}));
    // The block's droplist still holds the first volume's pages: harmless.
    EXPECT_EQ(pdftestkit::pageIds(second), (Ids{10, 11, 13, 14, 16, 17, 18, 19, 20}));
    // Pages 9 to 20 lose 9, 12 and 15, so source page 13 comes third and page 16 fifth. The
    // volume's own title is not in its outline, which makes 2-1 the top level.
    EXPECT_EQ(outlineLines(second), (Lines{"0 2-1  存货 @3", "1 2-1-1  原材料 @5"}));
    for (const auto& p : {first, second}) {
        EXPECT_TRUE(pdftestkit::qpdfCheck(p));
        EXPECT_EQ(pdftestkit::catalogEntry(p, "/PageMode"), QStringLiteral("/UseOutlines"));
        EXPECT_EQ(pdftestkit::catalogEntry(p, "/PageLayout"), QStringLiteral("/SinglePage"));
    }
    EXPECT_EQ(results(), (QStringList{"", "", "", "", ""}));
    const auto back = workbook::readTextTable(book());
    // The 22 control headings plus the result column behind them.
    EXPECT_EQ(back.headings.size(), 23);
    EXPECT_EQ(back.headings.last(), QStringLiteral("是否成功"));
    EXPECT_EQ(back.rows[0][2], QStringLiteral("0001"));  // texts stay texts
    EXPECT_TRUE(shown.isEmpty());
    // A run without failures creates no log file.
    EXPECT_FALSE(QFile::exists(log()));
}

// The separator finder searches the source folder's whole tree, so a block's
// source may lie in a sub-folder: the first of that name in the walk is cut,
// as the finder kept the first of two same-named PDFs.
TEST_F(SplitByWorkbook, SourcesInSubFoldersAreFoundAsTheSeparatorFinderFoundThem)
{
    QDir(src()).mkpath(QStringLiteral("b/deeper"));
    QDir(src()).mkpath(QStringLiteral("a"));
    // The ids tell the two files named s apart: 100 to 102 lie in the deeper folder, 200 to 202 in
    // b itself.
    pdftestkit::makePdf(src() + "/b/deeper/s.pdf", 3, 100);
    pdftestkit::makePdf(src() + "/b/s.pdf", 3, 200);
    pdftestkit::makePdf(src() + "/a/t.pdf", 2, 300);
    source(QStringLiteral("u"), 2);
    table({row("s", "1", "1 甲", "1", "1  甲"), row("t", "1", "2 乙", "2", "2  乙"), row("u", "1", "3 丙", "3", "3  丙")});
    EXPECT_EQ(run(true), (Names{QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("u"), std::nullopt}));
    EXPECT_EQ(pdftestkit::pageIds(vol("1  甲.pdf")), (Ids{200, 201, 202}));
    EXPECT_EQ(pdftestkit::pageIds(vol("2  乙.pdf")), (Ids{300, 301}));
    EXPECT_EQ(pdftestkit::pageIds(vol("3  丙.pdf")), (Ids{1, 2}));
    QStringList written;
    volume_cleave::SplitNotes notes;
    notes.writing = [&](const QString&, const QString& p) { written << p; };
    split_pdfs_in_tb(book(), src(), out(), true, sink, log(), notes);
    // The first run's files hold the plain names, so the second run writes beside them under a
    // suffix, and the callback is given that final path.
    EXPECT_EQ(written, (QStringList{vol("1  甲_重复.pdf"), vol("2  乙_重复.pdf"), vol("3  丙_重复.pdf")}));
    EXPECT_EQ(cleave_walk::sourcePathOf(src(), QStringLiteral("s")), src() + "/b/s.pdf");
    // A name found nowhere still yields a path, directly under the source folder.
    EXPECT_EQ(cleave_walk::sourcePathOf(src(), QStringLiteral("none")), src() + "/none.pdf");
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(SplitByWorkbook, SeparatorsKept)
{
    workedExample(*this);
    run(true);
    // With separators kept, a bookmark points at its own page: source page 4 is the fourth here,
    // and page 12 in the volume starting on page 9 is the fourth as well.
    EXPECT_EQ(pdftestkit::pageIds(vol("1  总则.pdf")), (Ids{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(outlineLines(vol("1  总则.pdf")), (Lines{"0 1-1  货币资金 @4"}));
    EXPECT_EQ(pdftestkit::pageIds(vol("2  资产.pdf")), (Ids{9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    EXPECT_EQ(outlineLines(vol("2  资产.pdf")), (Lines{"0 2-1  存货 @4", "1 2-1-1  原材料 @7"}));
}

TEST_F(SplitByWorkbook, NestingRule)
{
    source(QStringLiteral("n"), 8);
    source(QStringLiteral("w"), 4);
    table({// Level 1; the level-3 separator of the second branch is missing.
           row("n", "1", "3 审计", "3", "3  审计"), row("n", "2", "3-1甲", "3-1"), row("n", "3", "3-1-1乙", "3-1-1"),
           row("n", "4", "3-2丙", "3-2"), row("n", "5", "3-2-1-1丁", "3-2-1-1"), row("n", "6", "附件", ""),
           // A name without index (level 0), first row inserted for page 1.
           row("w", "1", "", "", "警告：无索引"), row("w", "3", "3 总则", "3"), row("w", "4", "说明", "")});
    run(true);
    // An entry goes under the latest entry of the level above, whatever branch that is in. With
    // 3-2-1 missing, 3-2-1-1 lands under 3-1-1, and 附件, which has no index, goes one deeper still.
    // 3-2 is therefore listed last although its page 4 comes before theirs.
    EXPECT_EQ(outlineLines(vol("3  审计.pdf")),
              (Lines{"0 3-1  甲 @2", "1 3-1-1  乙 @3", "2 3-2-1-1  丁 @5", "3 附件 @6", "0 3-2  丙 @4"}));
    // The volume's row has neither text nor index and gives an untitled entry on page 1. The
    // level-1 title stays beside it at the top, and 说明 without an index goes under the entry
    // before it.
    EXPECT_EQ(outlineLines(vol("警告：无索引.pdf")), (Lines{"0  @1", "0 3  总则 @3", "1 说明 @4"}));
    run(false);
    // Separators 1, 3 and 4 are dropped and page 2 alone remains. Bookmarks with no later page to
    // move to fall back on the last one kept, so all three point at page 1. The suffix comes from
    // the earlier run, which took the plain name.
    EXPECT_EQ(pdftestkit::pageIds(vol("警告：无索引_重复.pdf")), (Ids{2}));
    EXPECT_EQ(outlineLines(vol("警告：无索引_重复.pdf")), (Lines{"0  @1", "0 3  总则 @1", "1 说明 @1"}));
}

TEST_F(SplitByWorkbook, VolumeWithoutOutlineEntriesKeepsItsPlainLayout)
{
    source(QStringLiteral("p"), 5);
    // The second row repeats the level of the volume itself, and such a row gives no bookmark, so
    // the outline stays empty.
    table({row("p", "1", "1 总则", "1", "1  总则"), row("p", "3", "1 again", "1")});
    run(true);
    EXPECT_TRUE(outlineLines(vol("1  总则.pdf")).empty());
    // /PageMode is absent here, whereas volumes with bookmarks are set to open with the outline
    // shown.
    EXPECT_EQ(pdftestkit::catalogEntry(vol("1  总则.pdf"), "/PageMode"), QString());
}

TEST_F(SplitByWorkbook, EmptyVolumesListTheirTitles)
{
    source(QStringLiteral("c"), 8);
    table({row("c", "1", "1 甲", "1", "1  甲"),
           row("c", "5", "2 乙", "2", "2  乙"),           // pages 5..5 less 5: empty, own level only
           row("c", "6", "丙的说明", "", "警告丙"),        // pages 6..6 less 6: empty, one title
           row("c", "7", "3 丁", "3", "3  丁")});
    // An empty volume is not a failure: c is still returned, and no row is marked in the results
    // below.
    EXPECT_EQ(run(false), (Names{QStringLiteral("c"), std::nullopt}));
    EXPECT_TRUE(QFileInfo(vol("空文件夹/2  乙")).isDir());
    // The row of 2  乙 is on its volume's own level and gives no title, so there is nothing to
    // list. 丙的说明 has no index, counts as a title and gets its list in the next check.
    EXPECT_FALSE(QFile::exists(vol("空txt样式4/2  乙.txt")));
    EXPECT_EQ(pdftestkit::readText(vol("空txt样式4/警告丙.txt")),
              QStringLiteral("文件页数为0，无法添加pdf书签，具体文件未处理书签内容情况如下：\r\n丙的说明\r\n"));
    EXPECT_EQ(pdftestkit::readText(vol("空txt样式2/警告丙.txt")), QStringLiteral("警告丙\r\n"));
    EXPECT_EQ(pdftestkit::pageIds(vol("3  丁.pdf")), (Ids{8}));
    EXPECT_FALSE(QFile::exists(vol("2  乙.pdf")));
    EXPECT_EQ(results(), (QStringList{"", "", "", ""}));
}

TEST_F(SplitByWorkbook, NamesThatAreNoPlainFileNameAreNeverJoinedIntoPaths)
{
    source(QStringLiteral("d"), 6);
    source(QStringLiteral("e"), 2);
    // A refused volume name does not stop its source: page 1's volume of d is still written and
    // both bad rows are marked. d is then left out of the returned names, while e, which had no
    // failure, is in them.
    table({row("d", "1", "1 好", "1", "1  好"), row("d", "3", "2 逃", "2", "../逃"), row("d", "5", "3 丙", "3", ".."),
           row("e", "1", "1 戊", "1", "1  戊")});
    EXPECT_EQ(run(false), (Names{QStringLiteral("e"), std::nullopt}));
    // Joined to the output folder, "../逃" would land beside it, as a PDF or as a placeholder
    // folder; neither may appear.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("逃.pdf"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("逃"))));
    EXPECT_EQ(QDir(out()).entryList(QDir::Files), (QStringList{"1  好.pdf", "1  戊.pdf"}));
    EXPECT_EQ(results(), (QStringList{"", "异常", "异常", ""}));
    const QString target = out() + QStringLiteral("/../逃.pdf");
    const QString old = src() + QStringLiteral("/d.pdf");
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], target + QStringLiteral(",中包含特别符号无法创建文件， 原pdf文件为") + old + QStringLiteral("\n"));
    // One log entry for each refused volume, both naming the source file they belong to.
    EXPECT_EQ(pdftestkit::readText(log()).count(QStringLiteral("文件===========") + old), 2);
    EXPECT_TRUE(pdftestkit::readText(log()).contains(QStringLiteral("[") + target + QStringLiteral("] 报错======")));
}

TEST_F(SplitByWorkbook, PlainNameRule)
{
    // Covers the empty name, the dot names, both kinds of slash and a drive prefix, any of which
    // could lead a joined path elsewhere.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:x", "/abs"})
        EXPECT_FALSE(cleave_walk::isPlainName(QString::fromUtf8(bad))) << bad;
    // A NUL (a cell holding "_x0000_") would cut the path at the system call.
    EXPECT_FALSE(cleave_walk::isPlainName(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
    // Dots in front of or inside a name are accepted, and so is a colon after a digit or a longer
    // word: "1:2" passes where "C:x" does not.
    for (const char* good : {"3-2  存货", ".hidden", "a..b", "报告:附", "1:2"})
        EXPECT_TRUE(cleave_walk::isPlainName(QString::fromUtf8(good))) << good;
}

TEST_F(SplitByWorkbook, AFailedWriteMarksItsRowAndKeepsItsSourceInPlace)
{
    source(QStringLiteral("f"), 4);
    // A folder does not count as a taken name, so the write goes to this very path and fails
    // instead of moving on to a suffixed one.
    QDir(out()).mkdir(QStringLiteral("2  乙.pdf"));  // a folder where the volume should go
    table({row("f", "1", "1 甲", "1", "1  甲"), row("f", "3", "2 乙", "2", "2  乙")});
    // One failed volume keeps f out of the returned names, although its first volume succeeded.
    EXPECT_EQ(run(false), (Names{std::nullopt}));
    EXPECT_EQ(results(), (QStringList{"", "异常"}));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("[Errno 21] Is a directory")));
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("2  乙.pdf'\n"))) << shown[0].toStdString();  // a line of its own
}

// A page range the source cannot give is a failed volume, shown on a line
// naming the row, with no placeholder; the other volumes are written.
TEST_F(SplitByWorkbook, APageRangeOutsideItsSourceIsAFailedVolume)
{
    // A volume ends on the page before the next start. In a source of 12 pages, start 99 thus
    // breaks both the volume that begins there and the one before it, which would end on page 98.
    // Start 13 breaks its own volume alone, as the one before it ends on page 12. Reasons count
    // sheet rows, so the first entry of rows is row 2.
    struct Case {
        const char* what;
        std::vector<std::map<int, QString>> rows;
        bool keep;
        QStringList results;
        QStringList failed;  // volume: reason
        QStringList written;
    } cases[] = {
        {"start beyond the end, last volume; the volume before it ends there too",
         {row("s", "1", "1 甲", "1", "1  甲"), row("s", "5", "2 乙", "2", "2  乙"), row("s", "99", "3 丙", "3", "3  丙")},
         false, {"", "异常", "异常"},
         {"2  乙: 第4行的页码超出范围: 第99页, 文件共12页", "3  丙: 第4行的页码超出范围: 第99页, 文件共12页"}, {"1  甲.pdf"}},
        {"start beyond the end, a volume follows",
         {row("s", "99", "1 甲", "1", "1  甲"), row("s", "5", "2 乙", "2", "2  乙")}, false, {"异常", ""},
         {"1  甲: 第2行的页码超出范围: 第99页, 文件共12页"}, {"2  乙.pdf"}},
        {"a next start just past the end",
         {row("s", "1", "1 甲", "1", "1  甲"), row("s", "13", "2 乙", "2", "2  乙")}, true, {"", "异常"},
         {"2  乙: 第3行的页码超出范围: 第13页, 文件共12页"}, {"1  甲.pdf"}},
        {"page 0", {row("s", "0", "1 甲", "1", "1  甲")}, true, {"异常"}, {"1  甲: 第2行的页码必须不小于1: 0"}, {}},
    };
    for (const Case& c : cases) {
        // Volumes left by the previous case would push this one to suffixed names, so the output
        // folder is deleted and SetUp makes it anew.
        QDir(out()).removeRecursively();
        SetUp();
        shown.clear();
        // An older log could satisfy the searches below with messages from another case.
        QFile::remove(log());
        source(QStringLiteral("s"), 12);
        table(c.rows);
        int failures = 0;
        volume_cleave::SplitNotes notes;
        // Has to fire once for each failed volume, which the count below compares with the
        // expected list.
        notes.failedVolume = [&] { ++failures; };
        EXPECT_EQ(split_pdfs_in_tb(book(), src(), out(), c.keep, sink, log(), notes), (Names{std::nullopt})) << c.what;
        EXPECT_EQ(results(), c.results) << c.what;
        EXPECT_EQ(failures, c.failed.size()) << c.what;
        QStringList lines;
        for (const QString& f : c.failed) {
            const QString volume = f.section(QStringLiteral(": "), 0, 0);
            // The reason may hold ": " itself, as in "第4行的页码超出范围: 第99页", so everything behind the
            // first separator is taken.
            const QString reason = f.section(QStringLiteral(": "), 1);
            lines << vol(volume + ".pdf") + QStringLiteral(" 未写出，") + reason + QStringLiteral("\n");
            EXPECT_TRUE(pdftestkit::readText(log()).contains(QStringLiteral("[") + vol(volume + ".pdf") +
                                                             QStringLiteral("] 报错======") + reason))
                << c.what;
        }
        EXPECT_EQ(shown, lines) << c.what;
        EXPECT_EQ(QDir(out()).entryList(QDir::Files), c.written) << c.what;
        for (const char* folder : {"空文件夹", "空txt样式1", "空txt样式2", "空txt样式3"})
            EXPECT_TRUE(QDir(vol(QString::fromUtf8(folder))).isEmpty()) << c.what << folder;
    }
}

// Merged "文件名" cells keep the name in the first row only: the rows below
// ask for volumes under an empty name. Each is reported and marked, and the
// source they belong to stays in place.
TEST_F(SplitByWorkbook, RowsAskingForAVolumeUnderAnEmptySourceNameAreReported)
{
    source(QStringLiteral("m"), 9);
    source(QStringLiteral("n"), 2);
    // Sheet row 3 has no source name but asks for no volume either and is not reported. Rows 4 and
    // 5 name volumes and are, with their sheet row numbers in the message.
    table({row("m", "1", "1 甲", "1", "1  甲"), row("", "3", "1-1 乙", "1-1"), row("", "5", "2 丙", "2", "2  丙"),
           row("", "7", "3 丁", "3", "3  丁"), row("n", "1", "4 戊", "4", "4  戊")});
    int failures = 0;
    volume_cleave::SplitNotes notes;
    notes.failedVolume = [&] { ++failures; };
    EXPECT_EQ(split_pdfs_in_tb(book(), src(), out(), false, sink, log(), notes),
              (Names{QStringLiteral("n"), std::nullopt}));
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(shown, (QStringList{vol("2  丙.pdf") + QStringLiteral(" 未写出，第4行的文件名为空\n"),
                                  vol("3  丁.pdf") + QStringLiteral(" 未写出，第5行的文件名为空\n")}));
    EXPECT_EQ(results(), (QStringList{"", "", "异常", "异常", ""}));
    // The log ties the nameless rows to m, the last source named above them, and m is accordingly
    // missing from the returned names.
    EXPECT_TRUE(pdftestkit::readText(log()).contains(QStringLiteral("文件===========") + src() + "/m.pdf"));
    EXPECT_TRUE(QFile::exists(vol("4  戊.pdf")));
}

// Page cells the walk refuses, each naming its row.
TEST_F(SplitByWorkbook, PageCellsThatAreNoPageNameTheirRow)
{
    source(QStringLiteral("p"), 12);
    // 2147483648 is one more than a 32-bit int can hold. The number -3e10 lies outside that range
    // as well, but is reported as being below 1 and printed in full digits.
    struct Case {
        const char* what;
        workbook::Cell page;
        const char* text;
    } cases[] = {
        {"a number that is not whole", workbook::Cell::number(8.5), "第3行的页码不是整数: '8.5'"},
        {"a text with a decimal point", workbook::Cell::text(QStringLiteral("8.0")), "第3行的页码不是整数: '8.0'"},
        {"too large", workbook::Cell::text(QStringLiteral("2147483648")), "第3行的页码过大: '2147483648'"},
        {"too small", workbook::Cell::number(-3e10), "第3行的页码必须不小于1: '-30000000000'"},
    };
    for (const Case& c : cases) {
        // The table is written anew for each case. The cell under test then replaces the page in
        // row 3, because row() can write texts only and some cases need a number cell.
        table({row("p", "1", "1 甲", "1", "1  甲"), row("p", "2", "1-1 乙", "1-1")});
        workbook::Workbook wb = workbook::Workbook::load(book());
        wb.sheet(QStringLiteral("Sheet1")).setCell(3, 3, c.page);
        wb.save(book());
        try {
            run(false);
            ADD_FAILURE() << c.what;
        } catch (const common::Failure& f) {
            EXPECT_EQ(f.text(), QString::fromUtf8(c.text)) << c.what;
        }
    }
    // A whole number in a number cell is a page.
    table({row("p", "1", "1 甲", "1", "1  甲")});
    workbook::Workbook wb = workbook::Workbook::load(book());
    wb.sheet(QStringLiteral("Sheet1")).setCell(2, 3, workbook::Cell::number(3.0));
    wb.save(book());
    run(true);
    // Pages 3 to 12 make ten. Finding them under the plain name also shows that the refused runs
    // above wrote no such volume, or this one would have been given a suffix.
    EXPECT_EQ(pdftestkit::pageIds(vol("1  甲.pdf")).size(), 10u);
}

// Each placeholder of an empty volume, and its title list, is told before it
// is made, with the source it belongs to.
TEST_F(SplitByWorkbook, PlaceholdersAreToldBeforeTheyAreMade)
{
    source(QStringLiteral("c"), 8);
    table({row("c", "1", "1 甲", "1", "1  甲"), row("c", "5", "丙的说明", "", "警告丙"), row("c", "6", "2 乙", "2", "2  乙")});
    QStringList told;
    volume_cleave::SplitNotes notes;
    notes.writing = [&](const QString& source, const QString& p) {
        // Looked up inside the callback, at the moment of the report: a path already on disk would
        // add " (there)" and break the comparison.
        told << source + QLatin1Char('|') + p + (QFileInfo::exists(p) ? QStringLiteral(" (there)") : QString());
    };
    split_pdfs_in_tb(book(), src(), out(), false, sink, log(), notes);
    // 警告丙 covers page 5 alone, and that page is its separator, so it ends up empty: one folder and
    // four text files, reported in this order between the two real volumes.
    EXPECT_EQ(told, (QStringList{"c|" + vol("1  甲.pdf"), "c|" + vol("空文件夹/警告丙"), "c|" + vol("空txt样式1/警告丙.txt"),
                                 "c|" + vol("空txt样式2/警告丙.txt"), "c|" + vol("空txt样式3/警告丙.txt"),
                                 "c|" + vol("空txt样式4/警告丙.txt"), "c|" + vol("2  乙.pdf")}));
}

TEST_F(SplitByWorkbook, ABadSourceNameStopsTheRunAndLeavesTheWorkbook)
{
    table({row("../src/x", "1", "1 甲", "1", "1  甲")});
    // A bad source name throws and ends the run, unlike a bad volume name, which only marks its
    // row.
    EXPECT_THROW(run(false), common::Failure);
    // No result column has appeared, so the workbook was not saved with partial results.
    EXPECT_EQ(results(), (QStringList{"<none>"}));
}

TEST_F(SplitByWorkbook, ARerunReplacesTheResultColumnAndRepeatsNames)
{
    source(QStringLiteral("g"), 3);
    table({row("g", "1", "1 甲", "1", "1  甲")});
    run(false);
    run(false);
    // The second run found the plain name in use and wrote beside it, so the first run's volume is
    // not overwritten.
    EXPECT_TRUE(QFile::exists(vol("1  甲_重复.pdf")));
    EXPECT_EQ(workbook::readTextTable(book()).headings.size(), 23);
    // A stale "异常" in place is cleared where it stands.
    workbook::Workbook wb = workbook::Workbook::load(book());
    // Row 2, column 23 is the result cell of the first data row.
    wb.sheet(QStringLiteral("Sheet1")).setText(2, 23, QStringLiteral("异常"));
    wb.save(book());
    run(false);
    EXPECT_EQ(results(), (QStringList{""}));
}

TEST_F(SplitByWorkbook, AWorkbookWithoutRows)
{
    table({});
    // Without rows the list holds just its closing std::nullopt, yet the result heading is still
    // added to the workbook.
    EXPECT_EQ(run(false), (Names{std::nullopt}));
    const auto back = workbook::readTextTable(book());
    EXPECT_EQ(back.headings.size(), 23);
    EXPECT_TRUE(back.rows.empty());
}

TEST_F(SplitByWorkbook, RowsOutsideAnyVolumeAreSkipped)
{
    source(QStringLiteral("h"), 6);
    source(QStringLiteral("k"), 3);
    table({row("h", "1", "前言", ""),  // in front of the block's first volume
           row("h", "2", "1 甲", "1", "1  甲"), row("h", "4", "1-1 乙", "1-1"),
           {},                          // an empty row between two blocks
           row("k", "2", "1 丙", "1", "1  丙")});
    EXPECT_EQ(run(false), (Names{QStringLiteral("h"), QStringLiteral("k"), std::nullopt}));
    // The volume starts on page 2, so page 1 belongs to none. Pages 2 to 6 lose separators 2 and
    // 4, and the bookmark of page 4 moves to source page 5, the second of the three left.
    EXPECT_EQ(pdftestkit::pageIds(vol("1  甲.pdf")), (Ids{3, 5, 6}));
    EXPECT_EQ(outlineLines(vol("1  甲.pdf")), (Lines{"0 1-1  乙 @2"}));
    EXPECT_EQ(pdftestkit::pageIds(vol("1  丙.pdf")), (Ids{3}));
}

TEST_F(SplitByWorkbook, FailuresThatEndTheWalk)
{
    source(QStringLiteral("m"), 3);
    // A page text that is no number throws instead of marking its row, and the workbook stays
    // without a result column.
    table({row("m", "第一页", "1 甲", "1", "1  甲")});
    EXPECT_THROW(run(false), common::Failure);
    EXPECT_EQ(results(), (QStringList{"<none>"}));
    // A source file that does not exist ends the run in the same way, as does a missing workbook
    // in the last check.
    table({row("missing", "1", "1 甲", "1", "1  甲")});
    EXPECT_THROW(run(false), common::Failure);
    EXPECT_THROW(split_pdfs_in_tb(dir.filePath(QStringLiteral("none.xlsx")), src(), out(), false, sink, log()),
                 common::Failure);
}

TEST_F(SplitByWorkbook, TheControlTableIsSheet1WhateverSheetIsInFront)
{
    workedExample(*this);
    // Loaded before the split, so it can serve as the reference for the cell comparison after it.
    const workbook::Workbook control = workbook::Workbook::load(book());
    // A notes sheet in front, as a user adds one in Excel.
    workbook::Workbook withNotes;
    withNotes.addSheet(QStringLiteral("说明")).setText(1, 1, QStringLiteral("复核说明"));
    withNotes.addSheet(QStringLiteral("Sheet1")) = control.sheet(QStringLiteral("Sheet1"));
    withNotes.save(book());

    EXPECT_EQ(run(false), (Names{QStringLiteral("a"), std::nullopt}));
    EXPECT_EQ(pdftestkit::pageIds(vol("1  总则.pdf")), (Ids{2, 3, 5, 6, 7, 8}));
    const workbook::Workbook after = workbook::Workbook::load(book());
    const workbook::Sheet& s = after.sheet(QStringLiteral("Sheet1"));
    const workbook::Sheet& before = control.sheet(QStringLiteral("Sheet1"));
    EXPECT_EQ(s.maxRow(), before.maxRow());
    // Columns 1 to 22 must come back unchanged, cell by cell; column 23 is where the run adds its
    // results.
    for (int r = 1; r <= before.maxRow(); ++r)
        for (int c = 1; c <= 22; ++c)
            EXPECT_EQ(s.cell(r, c), before.cell(r, c)) << r << "," << c;
    EXPECT_EQ(s.cell(1, 23), workbook::Cell::text(QStringLiteral("是否成功")));

    // Without a sheet "Sheet1" nothing is split and the workbook stays.
    workbook::Workbook renamed;
    // Holds the same cells under another sheet name, so the name alone can be the reason for the
    // failure.
    workbook::Sheet& other = renamed.addSheet(QStringLiteral("控制表"));
    for (int r = 1; r <= before.maxRow(); ++r)
        for (int c = 1; c <= before.maxColumn(); ++c)
            other.setCell(r, c, before.cell(r, c));
    renamed.save(book());
    // Raw bytes are compared later, so the file itself must be untouched and not merely equal in
    // its cells.
    const QByteArray bytes = [&] { QFile f(book()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // Left over from the successful run above; the last check needs it gone to show that nothing
    // was split.
    QFile::remove(vol("1  总则.pdf"));
    try {
        run(false);
        ADD_FAILURE() << "a workbook without Sheet1 must fail";
    } catch (const common::Failure& f) {
        EXPECT_TRUE(f.text().contains(QStringLiteral("Sheet1"))) << f.text().toStdString();
    }
    QFile f(book());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_FALSE(QFile::exists(vol("1  总则.pdf")));
}

TEST_F(SplitByWorkbook, TheUsersOtherSheetsAreKept)
{
    workedExample(*this);
    const workbook::Workbook control = workbook::Workbook::load(book());
    // Overwrites the one-sheet workbook with one where Sheet1 stands between two others, so a loss
    // on either side would be noticed.
    pdftestkit::withUsersSheets(control.sheet(QStringLiteral("Sheet1"))).save(book());

    EXPECT_EQ(run(false), (Names{QStringLiteral("a"), std::nullopt}));
    const workbook::Workbook after = workbook::Workbook::load(book());
    EXPECT_EQ(pdftestkit::usersSheetsChange(after), QString());
    // The result column must have arrived in Sheet1, so the other sheets were not kept simply by
    // leaving the file alone.
    EXPECT_EQ(after.sheet(QStringLiteral("Sheet1")).cell(1, 23), workbook::Cell::text(QStringLiteral("是否成功")));
}

TEST_F(SplitByWorkbook, ASourceBeyondTheWalksEndIsNotReturned)
{
    // After 51 empty rows the walk stops on the row of B: B was never cut.
    source(QStringLiteral("a"), 3);
    source(QStringLiteral("b"), 3);
    std::vector<std::map<int, QString>> rows{row("a", "1", "1 甲", "1", "1  甲")};
    // resize appends 51 empty maps, which makeWorkbook turns into blank rows: a is in sheet row 2,
    // the blanks in 3 to 53 and b in 54.
    rows.resize(1 + 51);
    rows.push_back(row("b", "1", "2 乙", "2", "2  乙"));
    table(rows);
    EXPECT_EQ(run(false), (Names{QStringLiteral("a"), std::nullopt}));
    EXPECT_TRUE(QFile::exists(vol("1  甲.pdf")));
    EXPECT_FALSE(QFile::exists(vol("2  乙.pdf")));

    // One empty row less and B is reached.
    rows.erase(rows.begin() + 1);
    table(rows);
    // With 50 blank rows the walk goes on to b. The volume of a is cut a second time, which its
    // file from the first run does not hinder.
    EXPECT_EQ(run(false), (Names{QStringLiteral("a"), QStringLiteral("b"), std::nullopt}));
    EXPECT_TRUE(QFile::exists(vol("2  乙.pdf")));
}

TEST(LeadingIndexOutline, NestsByTheLongestKnownPrefix)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("x.pdf"));
    pdftestkit::makePdf(pdf, 9);
    // 3-2-1 finds no 3-2 and goes under 3, while 4-2-1 finds no prefix at all and stays at the
    // top. So does 5-1, because 5 comes after it and earlier entries alone count. A repeated index
    // nests under its latest use, which makes 6, 6 again and 6 third a chain.
    volume_cleave::add_bookmarks_layers_to_single_DividerHunt(
        pdf, {{"3  甲", 1}, {"3-1  乙", 2}, {"3-1-2  丙", 3}, {"3-2-1  丁", 4}, {"4-2-1", 5}, {"5-1", 6}, {"5", 7},
              {"6", 8}, {"6 again", 9}, {"6 third", 9}, {"12-三", 1}});
    EXPECT_TRUE(pdftestkit::qpdfCheck(pdf));
    EXPECT_EQ(outlineLines(pdf), (Lines{"0 3  甲 @1", "1 3-1  乙 @2", "2 3-1-2  丙 @3", "1 3-2-1  丁 @4",
                                        "0 4-2-1 @5", "0 5-1 @6", "0 5 @7", "0 6 @8", "1 6 again @9",
                                        "2 6 third @9", "0 12-三 @1"}));

    pdftestkit::makePdf(pdf, 2);
    // An empty list is accepted and still sets /PageMode, unlike a split volume that has no
    // bookmarks.
    volume_cleave::add_bookmarks_layers_to_single_DividerHunt(pdf, {});
    EXPECT_EQ(pdftestkit::catalogEntry(pdf, "/PageMode"), QStringLiteral("/UseOutlines"));

    const QByteArray before = [&] { QFile f(pdf); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // 甲 has no leading index, which makes the call throw. The valid title in front of it must not
    // have reached the file either, hence the comparison of all bytes below.
    EXPECT_THROW(volume_cleave::add_bookmarks_layers_to_single_DividerHunt(pdf, {{"1 甲", 1}, {"甲", 2}}),
                 common::Failure);
    QFile f(pdf);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
}

}  // namespace
