/*
 * Runs find_parent_index on small workbooks made in code, then loads the saved file and compares
 * cells, reports and run log. The pass reads the file name, page, text and index in columns 1, 3,
 * 16 and 18, and writes the parent's index to column 20 and a naming remark to column 21. Reports
 * go to the sink first, then to the log, and the workbook is saved last, so a failure leaves it as
 * it was. The tests share one workbook path and one list of reports, and the log's folder must be
 * made by each test that expects a report to be logged.
 */
#include "forge_fixture.h"

#include "failure.h"
#include "ledger_forge.h"
#include "pdftestkit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ledger_forge;
using workbook::Cell;

namespace {

// One data row in plain UTF-8. The page is text with leading zeros in most cases, and an empty
// index means the row has none.
struct IndexRow {
    const char* file;
    const char* page;
    const char* index;
};

// A completed-looking workbook: the 22 headings, file, page and index.
workbook::Workbook indexed(const std::vector<IndexRow>& rows)
{
    workbook::Workbook wb = withHeadings(kHeadings);
    workbook::Sheet& s = wb.sheet(QStringLiteral("Sheet1"));
    // Row 1 holds the headings, so the first entry lands in row 2. This is the row number that the
    // expected reports name.
    int r = 2;
    for (const IndexRow& row : rows) {
        s.setText(r, 1, u(row.file));
        s.setText(r, 3, u(row.page));
        s.setText(r, 18, u(row.index));
        ++r;
    }
    return wb;
}

class ParentIndex : public ForgeFiles {
protected:
    // The log lies in a folder that does not exist yet. A pass with nothing to report must
    // therefore succeed without touching it.
    void SetUp() override { log = dir.filePath(QStringLiteral("log/run.txt")); }
};

// The parent of 3-2-1 is sought as 3-2, then as 3, then as 第三章 and 第3章. A report names the step at
// which the candidates were found, so after climbing from 3-2-1 it speaks of 3-2 and its parent 3.
// The positions 3 and 4 in it are sheet rows, not pages. It comes when several candidates all lie
// after the row; a single later one, or chapter headings, give none.
TEST_F(ParentIndex, ParentSearchCases) {
    const struct {
        const char* name;
        std::vector<IndexRow> rows;  // the first row is the one looked at
        const char* parent;
        const char* report;  // "" for none
    } cases[] = {
        {"no index", {{"A", "0012", ""}, {"A", "0005", "3"}}, "", ""},
        {"top level", {{"A", "0012", "3"}, {"A", "0005", "3"}}, "", ""},
        {"chapter", {{"A", "0012", "第三章"}}, "", ""},
        {"single parent later", {{"A", "0012", "3-2"}, {"A", "0020", "3"}}, "3", ""},
        {"latest before wins", {{"A", "0012", "3-2"}, {"A", "0005", "3"}, {"A", "0020", "3"}}, "3", ""},
        {"all after: report",
         {{"A", "0012", "3-2"}, {"A", "0020", "3"}, {"A", "0031", "3"}},
         "3",
         "Excel表中的第2行，索引为3-2的内容。其父索引3，所处的位置为3，4位置异常！\n"},
        {"climb to 3", {{"A", "0012", "3-2-1"}, {"A", "0005", "3"}}, "3", ""},
        {"climb to chapter", {{"A", "0012", "3-2-1"}, {"A", "0003", "第3章"}, {"A", "0004", "第三章"}}, "第三章", ""},
        {"climb to digit chapter", {{"A", "0012", "3-2-1"}, {"A", "0003", "第3章"}}, "第3章", ""},
        {"climb to nothing", {{"A", "0012", "3-2-1"}}, "", ""},
        {"report after climbing",
         {{"A", "0012", "3-2-1"}, {"A", "0020", "3"}, {"A", "0031", "3"}},
         "3",
         "Excel表中的第2行，索引为3-2的内容。其父索引3，所处的位置为3，4位置异常！\n"},
        {"deep report",
         {{"A", "0012", "3-2-1-4"}, {"A", "0020", "3-2"}, {"A", "0031", "3-2"}},
         "3-2",
         "Excel表中的第2行，索引为3-2-1的内容。其父索引3-2，所处的位置为3，4位置异常！\n"},
        {"twelve as chapter", {{"A", "0012", "12-1"}, {"A", "0002", "第十二章"}}, "第十二章", ""},
        {"twelve as digits", {{"A", "0012", "12-1"}, {"A", "0002", "第12章"}}, "第12章", ""},
        {"leading zero chapter", {{"A", "0012", "03-1"}, {"A", "0002", "第03章"}}, "第03章", ""},
        {"chapters after: earliest, no report",
         {{"A", "0012", "3-2"}, {"A", "0030", "第三章"}, {"A", "0020", "第三章"}},
         "第三章",
         ""},
        {"other PDF never found", {{"A", "0012", "3-2"}, {"B", "0005", "3"}}, "", ""},
        {"ten-digit date", {{"A", "0012", "2023010512-1"}, {"A", "0002", "2023010512"}}, "2023010512", ""},
        {"ten-digit date without parent", {{"A", "0012", "2023010512-1"}}, "", ""},
        {"ten-digit date, digit chapter", {{"A", "0012", "2023010512-1"}, {"A", "0002", "第2023010512章"}},
         "第2023010512章", ""},
        {"page 1 row is no candidate", {{"A", "1", ""}, {"A", "0002", "3-2"}}, "", ""},
    };
    for (const auto& c : cases) {
        // The sink's list and the log outlive a case, so both are emptied; otherwise an earlier
        // report would count for the next case.
        sunk.clear();
        QFile::remove(log);
        QDir().mkpath(dir.filePath(u("log")));
        indexed(c.rows).save(book);
        find_parent_index(sink, book, log);
        const workbook::Workbook wb = workbook::Workbook::load(book);
        // Column 20 holds the parent's index as text, so it shows which form was found and not
        // which of several equal rows.
        EXPECT_EQ(wb.sheet(u("Sheet1")).cell(2, 20).toText(), u(c.parent)) << c.name;
        // The first character of "" is the terminating zero, which makes the expected list empty.
        const QStringList reports = *c.report ? QStringList{u(c.report)} : QStringList();
        EXPECT_EQ(sunk, reports) << c.name;
        // The log holds the same text as the sink but with CRLF line ends. A log that was never
        // made reads as empty, which matches a case without reports.
        EXPECT_EQ(QString::fromUtf8(fileBytes(log)), reports.join(QString()).replace(u("\n"), u("\r\n"))) << c.name;
    }
}

TEST_F(ParentIndex, NamingCheckTexts) {
    const QString sixtyNine(69, QChar(0x5b57));
    const QString seventy(70, QChar(0x5b57));
    // The limit of 70 counts code points. This text has exactly 70 and is flagged; the later one
    // of 68 letters and an emoji has 69 code points but 70 UTF-16 units, and passes.
    const QString astral = QString(69, QLatin1Char('a')) + u("😀");  // 70 code points, 71 units
    const struct {
        QString text;
        QString check;
    } cases[] = {
        {u("3-2 货币资金"), QString()},
        {sixtyNine, QString()},
        {seventy, u("文本长度大于等于70，建议精简。")},
        {astral, u("文本长度大于等于70，建议精简。")},
        {QString(68, QLatin1Char('a')) + u("😀"), QString()},
        {u("a/b\nc"), u("检测到包含不可命名字符：【/、回车】。\n")},
        {u("a\tb?") + seventy, u("检测到包含不可命名字符：【?、tab】。\n文本长度大于等于70，建议精简。")},
        {QString(), QString()},
    };
    workbook::Workbook wb = indexed({});
    workbook::Sheet& s = wb.sheet(u("Sheet1"));
    int r = 2;
    for (const auto& c : cases) {
        s.setText(r, 1, u("A"));
        s.setText(r, 3, u("0002"));
        s.setText(r, 16, c.text);
        // These rows have no index, so the old parent must be cleared, not left standing.
        s.setText(r, 20, u("old"));
        ++r;
    }
    // A row without a file name keeps its columns 20 and 21.
    s.setText(r, 3, u("0009"));
    // This text would earn a remark if the row were examined, so an unchanged column 21 shows that
    // the row was passed over.
    s.setText(r, 16, u("a/b"));
    s.setText(r, 20, u("kept"));
    s.setText(r, 21, u("kept too"));
    wb.save(book);
    find_parent_index(sink, book, log);
    const workbook::Workbook back = workbook::Workbook::load(book);
    const workbook::Sheet& b = back.sheet(u("Sheet1"));
    // Walks the rows again in the order they were written. Eight cases fill rows 2 to 9, and r
    // then stands on row 10, the one without a file name.
    r = 2;
    for (const auto& c : cases) {
        EXPECT_EQ(b.cell(r, 21).toText(), c.check) << r;
        EXPECT_TRUE(b.cell(r, 20).isEmpty()) << r;
        ++r;
    }
    EXPECT_EQ(b.cell(r, 20).textValue(), u("kept"));
    EXPECT_EQ(b.cell(r, 21).textValue(), u("kept too"));
    EXPECT_TRUE(sunk.isEmpty());
    // Naming remarks go only into the workbook, neither to the sink nor to the log.
    EXPECT_FALSE(QFile::exists(log));
}

TEST_F(ParentIndex, RewritesOneSheetOfTextsAndKeepsEmptyRows) {
    workbook::Workbook wb = indexed({{"A", "0002", "3"}});
    workbook::Sheet& s = wb.sheet(u("Sheet1"));
    // Numbers on purpose: the pass writes the sheet back as texts, so 1, 0.5 and 7 must return as
    // "1", "0.5" and "7".
    s.setNumber(2, 19, 1);
    s.setNumber(2, 4, 0.5);
    s.setText(4, 1, u("A"));  // an empty row 3 inside the data stays
    s.setNumber(4, 3, 7);
    s.setText(4, 18, u("3-1"));
    wb.addSheet(u("备注")).setText(1, 1, u("kept"));
    wb.save(book);
    find_parent_index(sink, book, log);
    const workbook::Workbook back = workbook::Workbook::load(book);
    EXPECT_EQ(back.sheetNames(), (QStringList{u("Sheet1"), u("备注")}));
    const workbook::Sheet& b = back.sheet(u("Sheet1"));
    EXPECT_EQ(b.cell(2, 19), Cell::text(u("1")));
    EXPECT_EQ(b.cell(2, 4), Cell::text(u("0.5")));
    EXPECT_EQ(b.cell(4, 3), Cell::text(u("7")));
    // The search reaches across the empty row: 3-1 in row 4 finds 3 in row 2.
    EXPECT_EQ(b.cell(4, 20), Cell::text(u("3")));
    for (int c = 1; c <= 22; ++c)
        EXPECT_TRUE(b.cell(3, c).isEmpty()) << c;
    EXPECT_EQ(b.maxColumn(), 22);
}

TEST_F(ParentIndex, TheUsersOtherSheetsAreKept) {
    const workbook::Workbook control = indexed({{"A", "0001", "3"}, {"A", "0002", "3-1"}});
    pdftestkit::withUsersSheets(control.sheet(u("Sheet1"))).save(book);

    find_parent_index(sink, book, log);
    const workbook::Workbook back = workbook::Workbook::load(book);
    EXPECT_EQ(pdftestkit::usersSheetsChange(back), QString());
    // Shows that the pass did its work here, so the unchanged other sheets are not just the result
    // of nothing having been written.
    EXPECT_EQ(back.sheet(u("Sheet1")).cell(3, 20), Cell::text(u("3")));
}

TEST_F(ParentIndex, FailuresLeaveTheWorkbook) {
    // A missing heading the pass reads.
    for (int dropped : {1, 16, 18}) {
        workbook::Workbook wb = indexed({{"A", "0002", "3-1"}, {"A", "0001", "3"}});
        wb.sheet(u("Sheet1")).setText(1, dropped, u("别的"));
        wb.save(book);
        // Taken after saving, so the comparison covers the whole file byte by byte, not only its
        // cells.
        const QByteArray before = fileBytes(book);
        EXPECT_THROW(find_parent_index(sink, book, log), common::Failure) << dropped;
        EXPECT_EQ(fileBytes(book), before) << dropped;
    }
    // The page heading is needed only when several candidates are compared.
    workbook::Workbook one = indexed({{"A", "0002", "3-1"}, {"A", "0001", "3"}});
    // With one candidate no pages are compared, so the renamed page heading goes unnoticed. The
    // second workbook adds a candidate, and the same heading becomes necessary.
    one.sheet(u("Sheet1")).setText(1, 3, u("别的"));
    one.save(book);
    EXPECT_NO_THROW(find_parent_index(sink, book, log));
    workbook::Workbook two = indexed({{"A", "0002", "3-1"}, {"A", "0001", "3"}, {"A", "0003", "3"}});
    two.sheet(u("Sheet1")).setText(1, 3, u("别的"));
    two.save(book);
    EXPECT_THROW(find_parent_index(sink, book, log), common::Failure);

    // A run log that cannot be written: the report has reached the page.
    indexed({{"A", "0002", "3-1"}, {"A", "0003", "3"}, {"A", "0004", "3"}}).save(book);
    const QByteArray before = fileBytes(book);
    EXPECT_THROW(find_parent_index(sink, book, dir.filePath(u("no/such/run.txt"))), common::Failure);
    // None of the calls before this one reported anything, so the single entry comes from the pass
    // whose log could not be opened.
    EXPECT_EQ(sunk.size(), 1);
    EXPECT_EQ(fileBytes(book), before);

    EXPECT_THROW(find_parent_index(sink, dir.filePath(u("missing.xlsx")), log), common::Failure);
}

TEST_F(ParentIndex, UnboundSinkStillLogs) {
    indexed({{"A", "0002", "3-1"}, {"A", "0003", "3"}, {"A", "0004", "3"}}).save(book);
    // Here the folder is needed: both candidates lie after page 0002, so there is a report to log.
    QDir().mkpath(dir.filePath(u("log")));
    find_parent_index(common::TextSink(), book, log);
    EXPECT_TRUE(QString::fromUtf8(fileBytes(log)).startsWith(u("Excel表中的第2行")));
}

}  // namespace
