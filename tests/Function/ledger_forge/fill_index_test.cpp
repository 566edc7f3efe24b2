/*
 * Runs fill_tb_index on small control workbooks saved to disk and reloads them to see what it
 * wrote. sixteenColumns supplies the first 16 columns, the pass changes the file in place, and the
 * checks read columns 17 to 19: whether column 16 has text, the index found in it and that index's
 * level. Other cases pin when a page 1 row is inserted, where the walk down the sheet ends and
 * which input is refused.
 */
#include "forge_fixture.h"

#include "failure.h"
#include "ledger_forge.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ledger_forge;
using workbook::Cell;

namespace {

class FillIndex : public ForgeFiles {};

// A PDF whose first row is not on page 1 gets a page 1 row in front of it. C starts at 0003, so a
// row goes in as row 5 and C's own rows move down to 6 and 7. A and B start on page 1, written
// 0001 or 1, and get none.
TEST_F(FillIndex, PageOneRowsOnlyInFrontOfLaterFirstSeparators) {
    sixteenColumns({
                       {"A", "0001", "1 甲"},
                       {"A", "0004", "1-1 乙"},
                       {"B", "1", "1 丙"},
                       {"C", "0003", "2 丁"},
                       {"C", "0001", "2-1 戊"},  // page 1 later in a PDF: no row
                   })
        .save(book);
    fill_tb_index(book);
    const workbook::Workbook wb = workbook::Workbook::load(book);
    const workbook::Sheet& s = wb.sheet(u("Sheet1"));
    const struct {
        const char* file;
        const char* page;
        const char* has;
    } expected[] = {
        {"A", "0001", "是"}, {"A", "0004", "是"}, {"B", "1", "是"},
        {"C", "1", ""},      {"C", "0003", "是"}, {"C", "0001", "是"},
    };
    EXPECT_EQ(s.maxRow(), 7);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(s.cell(k + 2, 1).textValue(), u(expected[k].file)) << k;
        EXPECT_EQ(s.cell(k + 2, 3).textValue(), u(expected[k].page)) << k;
        EXPECT_EQ(s.cell(k + 2, 17).toText(), u(expected[k].has)) << k;
    }
    // The inserted row holds columns 1 and 3 only.
    for (int c = 1; c <= 22; ++c) {
        if (c != 1 && c != 3) {
            EXPECT_TRUE(s.cell(5, c).isEmpty()) << c;
        }
    }
    // Index and level follow their row through the shift: C's 0003 row was row 5 before the
    // insertion.
    EXPECT_EQ(s.cell(6, 18).textValue(), u("2"));
    EXPECT_EQ(s.cell(6, 19), Cell::number(1));
    EXPECT_EQ(s.cell(7, 19), Cell::number(2));
}

TEST_F(FillIndex, IndexColumnsFromColumnSixteen) {
    workbook::Workbook wb = sixteenColumns({
        {"A", "0001", "3-2-1货币资金"},
        {"A", "0002", ""},
        {"A", "0003", ""},
        {"A", "0004", "2023年度报告"},
        {"A", "0005", "第 3 章 总则"},
    });
    wb.sheet(u("Sheet1")).setNumber(4, 16, 3);  // a number in column 16
    wb.save(book);
    fill_tb_index(book);
    const workbook::Workbook back = workbook::Workbook::load(book);
    const workbook::Sheet& s = back.sheet(u("Sheet1"));
    // Having text and having an index are separate results: row 5 is marked 是, yet 2023 is not
    // taken as an index, so its columns 18 and 19 stay empty. The number in row 4 is read like the
    // text 3.
    const struct {
        int row;
        const char* has;
        Cell index;
        Cell level;
    } cases[] = {
        {2, "是", Cell::text(u("3-2-1")), Cell::number(3)},
        {3, "否", Cell(), Cell()},
        {4, "是", Cell::text(u("3")), Cell::number(1)},
        {5, "是", Cell(), Cell()},
        {6, "是", Cell::text(u("第3章")), Cell::number(1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.cell(c.row, 17), Cell::text(u(c.has))) << c.row;
        EXPECT_EQ(s.cell(c.row, 18), c.index) << c.row;
        EXPECT_EQ(s.cell(c.row, 19), c.level) << c.row;
    }
}

TEST_F(FillIndex, HeadingsReplacedAndHeadingsOnlyWorkbookSaved) {
    workbook::Workbook wb;
    workbook::Sheet& s = wb.addSheet(u("Sheet1"));
    // None of these headings matches kHeadings, so the check below proves that 1 to 16 are
    // overwritten and 17 to 22 added even without data rows.
    for (int c = 1; c <= 16; ++c)
        s.setText(1, c, QStringLiteral("matcher%1").arg(c));
    wb.save(book);
    fill_tb_index(book);
    const workbook::Workbook back = workbook::Workbook::load(book);
    const workbook::Sheet& b = back.sheet(u("Sheet1"));
    EXPECT_EQ(b.maxRow(), 1);
    for (int c = 0; c < 22; ++c)
        EXPECT_EQ(b.cell(1, c + 1).textValue(), kHeadings[c]);
    EXPECT_EQ(kHeadings.size(), 22);
    EXPECT_EQ(kHeadings[1], u("文本内容"));
}

TEST_F(FillIndex, EmptyRowsCountOverTheWholeSheet) {
    // A gap of 50 empty rows is walked over; the count is never reset, so
    // a second gap of one more row ends the walk.
    workbook::Workbook wb = sixteenColumns({{"A", "0001", "1 甲"}});
    // Rows 3 to 52 are the 50 empty rows, and row 54 is the 51st.
    workbook::Sheet& s = wb.sheet(u("Sheet1"));
    s.setText(53, 1, u("A"));
    s.setText(53, 3, u("0060"));
    s.setText(53, 16, u("2 乙"));
    s.setText(55, 1, u("A"));
    s.setText(55, 3, u("0061"));
    s.setText(55, 16, u("3 丙"));
    wb.save(book);
    fill_tb_index(book);
    const workbook::Workbook back = workbook::Workbook::load(book);
    const workbook::Sheet& b = back.sheet(u("Sheet1"));
    EXPECT_EQ(b.cell(2, 18).textValue(), u("1"));
    EXPECT_EQ(b.cell(53, 18).textValue(), u("2"));  // after 50 empty rows, same PDF: no insertion
    EXPECT_EQ(b.cell(53, 3).textValue(), u("0060"));
    EXPECT_TRUE(b.cell(55, 17).isEmpty());          // the 51st empty row stopped the walk
}

TEST_F(FillIndex, BadPageOrSheetFailsAndKeepsTheFile) {
    // A page must be a whole number; an empty cell, a word and a decimal fraction each fail.
    const char* const pages[] = {"", "页", "5.5"};
    for (const char* page : pages) {
        sixteenColumns({{"A", page, "1 甲"}}).save(book);
        const QByteArray before = fileBytes(book);
        EXPECT_THROW(fill_tb_index(book), common::Failure) << page;
        EXPECT_EQ(fileBytes(book), before) << page;
    }
    workbook::Workbook other;
    // The pass looks for Sheet1 by name, so a workbook holding just another sheet fails as a
    // missing file does.
    other.addSheet(u("Data")).setText(1, 1, u("文件名"));
    other.save(book);
    EXPECT_THROW(fill_tb_index(book), common::Failure);
    EXPECT_THROW(fill_tb_index(dir.filePath(u("missing.xlsx"))), common::Failure);
}

}  // namespace
