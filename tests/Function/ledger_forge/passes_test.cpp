// The three passes in order, on generated workbooks of several PDFs.
#include "forge_fixture.h"

#include "failure.h"
#include "ledger_forge.h"
#include "textfile.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace ledger_forge;
using workbook::Cell;

namespace {

// B01 starts on page 3, so it gets a page-1 row; B02 starts on page 1 and
// holds an OCR'd date index without a parent.
const std::vector<SourceRow> kScanned = {
    {"B01", "0003", "1 总论"},
    {"B01", "0004", "1-1 概况"},
    {"B01", "0005", "1-1-1 基本情况"},
    {"B01", "0008", "1-1-2 财务/状况"},
    {"B01", "0009", "2 资产"},
    {"B01", "0010", "2-1 货币资金"},
    {"B01", "0011", ""},
    {"B01", "0012", "2-1-1 库存现金"},
    {"B01", "0015", "3-2 错位"},
    {"B01", "0016", "3 负债"},
    {"B01", "0020", "3 负债（续）"},
    {"B02", "0001", "第一章 总则"},
    {"B02", "0002", "1-1 目的"},
    {"B02", "0004", "2023010512-1 会议纪要"},
    {"B02", "0005", "99 附注"},
};

// The row numbers count the heading and the page-1 row inserted for B01: the ninth source row,
// 3-2, is in sheet row 11, and the two rows with index 3 are in 12 and 13.
const char* const kMisplaced = "Excel表中的第11行，索引为3-2的内容。其父索引3，所处的位置为12，13位置异常！\n";

class Passes : public ForgeFiles {
protected:
    void runAll(int layer)
    {
        // Starts from a fresh workbook, so calls with different levels don't build on each other.
        // The log is not reset and keeps growing. Each pass then reads what the one before it
        // saved: the parent search needs the index column that fill_tb_index writes.
        sixteenColumns(kScanned).save(book);
        fill_tb_index(book);
        find_parent_index(sink, book, log);
        compute_new_filename_new_loc(book, layer);
    }

    workbook::Workbook loaded() const { return workbook::Workbook::load(book); }
};

TEST_F(Passes, IndexColumnsParentsAndChecksCellByCell) {
    runAll(3);
    const workbook::Workbook wb = loaded();
    EXPECT_EQ(wb.sheetNames(), QStringList{u("Sheet1")});
    const workbook::Sheet& s = wb.sheet(u("Sheet1"));
    for (int c = 0; c < kHeadings.size(); ++c)
        EXPECT_EQ(s.cell(1, c + 1).textValue(), kHeadings[c]);
    EXPECT_EQ(s.maxColumn(), 22);
    // One heading, one inserted row and the 15 scanned rows.
    EXPECT_EQ(s.maxRow(), 17);

    // The inserted page-1 row: file name and "1" only.
    EXPECT_EQ(s.cell(2, 1).textValue(), u("B01"));
    EXPECT_EQ(s.cell(2, 3).textValue(), u("1"));
    // Column 22 is left out because the last pass puts a warning there for this row.
    for (int c : {2, 4, 5, 16, 17, 18, 19, 20, 21})
        EXPECT_TRUE(s.cell(2, c).isEmpty()) << c;

    // The level is the number of parts in the index, so 2-1-1 has 3 and 2023010512-1 has 2. Row 15
    // finds the chapter of its own PDF as parent, not the index 1 of B01. Row 17 shows that a page
    // can have text, and so 是 in column 17, and still get no index from "99 附注".
    const struct {
        int row;
        const char* page;
        const char* has;
        const char* index;
        const char* level;
        const char* parent;
        const char* check;
    } rows[] = {
        {3, "0003", "是", "1", "1", "", ""},
        {4, "0004", "是", "1-1", "2", "1", ""},
        {5, "0005", "是", "1-1-1", "3", "1-1", ""},
        {6, "0008", "是", "1-1-2", "3", "1-1", "检测到包含不可命名字符：【/】。\n"},
        {7, "0009", "是", "2", "1", "", ""},
        {8, "0010", "是", "2-1", "2", "2", ""},
        {9, "0011", "否", "", "", "", ""},
        {10, "0012", "是", "2-1-1", "3", "2-1", ""},
        {11, "0015", "是", "3-2", "2", "3", ""},
        {12, "0016", "是", "3", "1", "", ""},
        {13, "0020", "是", "3", "1", "", ""},
        {14, "0001", "是", "第一章", "1", "", ""},
        {15, "0002", "是", "1-1", "2", "第一章", ""},
        {16, "0004", "是", "2023010512-1", "2", "", ""},
        {17, "0005", "是", "", "", "", ""},
    };
    for (const auto& r : rows) {
        // After the parent pass every filled cell is a text.
        EXPECT_EQ(s.cell(r.row, 3), Cell::text(u(r.page))) << r.row;
        EXPECT_EQ(s.cell(r.row, 4), Cell::text(u("0.91"))) << r.row;
        EXPECT_EQ(s.cell(r.row, 17), Cell::text(u(r.has))) << r.row;
        EXPECT_EQ(s.cell(r.row, 18), Cell::text(u(r.index))) << r.row;
        EXPECT_EQ(s.cell(r.row, 19), Cell::text(u(r.level))) << r.row;
        EXPECT_EQ(s.cell(r.row, 20), Cell::text(u(r.parent))) << r.row;
        EXPECT_EQ(s.cell(r.row, 21), Cell::text(u(r.check))) << r.row;
    }
    EXPECT_EQ(s.cell(9, 2).isEmpty(), true);

    // The misplaced parent went to the page and to the run log.
    EXPECT_EQ(sunk, QStringList{u(kMisplaced)});
    // The file holds the same text as the sink, but with CR LF line ends and in the local
    // encoding.
    EXPECT_EQ(fileBytes(log), common::encodeLocal(common::crlf(u(kMisplaced))));
}

TEST_F(Passes, NewFileNamesAtEachSplitLevel) {
    const char* const w1 = "[WARNING]B01自1页起始的无索引文件";
    // A name stands in the row where its file begins, which can be above the row it is taken from.
    // At level 3, rows 3 to 5 hold 1, 1-1 and 1-1-1, so the name of 1-1-1 goes to row 3 and the
    // parents' pages join that file. Entries deeper than the level get no name: at level 2, row 6
    // with 1-1-2 is empty. At level 0 or below every index is too deep, and B02's first row gets a
    // warning instead. The slash flagged in column 21 stays in the name.
    const struct {
        int layer;
        std::vector<std::pair<int, const char*>> named;  // every other row stays empty
    } cases[] = {
        {3,
         {{2, w1},
          {3, "1-1-1  基本情况"},
          {6, "1-1-2  财务/状况"},
          {7, "2-1-1  库存现金"},
          {11, "3-2  错位"},
          {12, "3  负债"},
          {13, "3  负债（续）"},
          {14, "1-1  目的"},
          {16, "2023010512-1  会议纪要"}}},
        {2,
         {{2, w1},
          {3, "1-1  概况"},
          {7, "2-1  货币资金"},
          {11, "3-2  错位"},
          {12, "3  负债"},
          {13, "3  负债（续）"},
          {14, "1-1  目的"},
          {16, "2023010512-1  会议纪要"}}},
        {1,
         {{2, w1}, {3, "1  总论"}, {7, "2  资产"}, {12, "3  负债"}, {13, "3  负债（续）"}, {14, "第一章  总则"}}},
        {0, {{2, w1}, {14, "[WARNING]B02自1页起始的过深级别索引文件，过深级别索引为第一章"}}},
        {-2, {{2, w1}, {14, "[WARNING]B02自1页起始的过深级别索引文件，过深级别索引为第一章"}}},
    };
    for (const auto& c : cases) {
        sunk.clear();
        runAll(c.layer);
        const workbook::Workbook wb = loaded();
        const workbook::Sheet& s = wb.sheet(u("Sheet1"));
        for (int row = 2; row <= 17; ++row) {
            // Stays empty unless the case names this row, so a surplus name fails as well as a
            // missing one.
            QString expected;
            for (const auto& n : c.named)
                if (n.first == row)
                    expected = u(n.second);
            EXPECT_EQ(s.cell(row, 22).toText(), expected) << "level " << c.layer << " row " << row;
        }
    }
}

TEST_F(Passes, RunningAgainChangesNothing) {
    runAll(3);
    const QByteArray logBefore = fileBytes(log);
    const workbook::Workbook first = loaded();
    // Runs on the finished workbook, not on a fresh one. B01 now starts with its page-1 row, so no
    // second one may be inserted, which the equal row counts check.
    fill_tb_index(book);
    find_parent_index(sink, book, log);
    compute_new_filename_new_loc(book, 3, true);
    const workbook::Workbook second = loaded();
    const workbook::Sheet& a = first.sheet(u("Sheet1"));
    const workbook::Sheet& b = second.sheet(u("Sheet1"));
    ASSERT_EQ(b.maxRow(), a.maxRow());
    for (int r = 1; r <= a.maxRow(); ++r)
        for (int c = 1; c <= 22; ++c) {
            // The inserted row is filled like any other row on a second run.
            if (r == 2 && c == 17)
                EXPECT_EQ(b.cell(r, c), Cell::text(u("否")));
            else
                EXPECT_EQ(b.cell(r, c), a.cell(r, c)) << r << "," << c;
        }
    // The report comes again, appended after the first.
    EXPECT_EQ(fileBytes(log), logBefore + logBefore);
}

TEST_F(Passes, EveryPassWorksOnSheet1WhateverSheetIsInFront) {
    // The result for a workbook with Sheet1 alone is the yardstick for the run with two sheets.
    runAll(3);
    const workbook::Workbook alone = loaded();
    const QStringList sunkAlone = sunk;
    sunk.clear();

    // A user added a notes sheet in front of the control table.
    workbook::Workbook withNotes;
    workbook::Sheet& notes = withNotes.addSheet(u("说明"));
    notes.setText(1, 1, u("文件名"));
    notes.setText(2, 1, u("给复核人的说明"));
    // Sheets keep the order in which they are added, so the notes come first. The assignment fills
    // the new Sheet1 with the whole generated table.
    withNotes.addSheet(u("Sheet1")) = sixteenColumns(kScanned).sheet(u("Sheet1"));
    withNotes.save(book);
    fill_tb_index(book);
    find_parent_index(sink, book, log);
    compute_new_filename_new_loc(book, 3);

    const workbook::Workbook after = loaded();
    const workbook::Sheet& a = alone.sheet(u("Sheet1"));
    const workbook::Sheet& b = after.sheet(u("Sheet1"));
    ASSERT_EQ(b.maxRow(), a.maxRow());
    ASSERT_EQ(b.maxColumn(), a.maxColumn());
    // Full equality also shows that nothing from the notes sheet found its way into the table.
    for (int r = 1; r <= a.maxRow(); ++r)
        for (int c = 1; c <= a.maxColumn(); ++c)
            EXPECT_EQ(b.cell(r, c), a.cell(r, c)) << r << "," << c;
    EXPECT_EQ(sunk, sunkAlone);
}

TEST_F(Passes, AWorkbookWithoutSheet1FailsUntouched) {
    // The control table under another name.
    workbook::Workbook other;
    workbook::Sheet& renamed = other.addSheet(u("控制表"));
    const workbook::Workbook control = sixteenColumns(kScanned);
    const workbook::Sheet& table = control.sheet(u("Sheet1"));
    // All cells are carried over, so the sheet name is the one thing that can make the passes
    // fail.
    for (int r = 1; r <= table.maxRow(); ++r)
        for (int c = 1; c <= table.maxColumn(); ++c)
            renamed.setCell(r, c, table.cell(r, c));
    other.save(book);
    const QByteArray before = fileBytes(book);
    // Each pass is tried on the same file. That works because none of them may change it, which is
    // checked after every call.
    const std::function<void()> passes[] = {
        [&] { fill_tb_index(book); },
        [&] { find_parent_index(sink, book, log); },
        [&] { compute_new_filename_new_loc(book, 3); },
    };
    for (const auto& pass : passes) {
        try {
            pass();
            // Records the failure without leaving the test, so the remaining passes are still
            // tried.
            ADD_FAILURE() << "a workbook without Sheet1 must fail";
        } catch (const common::Failure& f) {
            // The message has to name the sheet that was looked for, so that the user can tell
            // what to rename.
            EXPECT_TRUE(f.text().contains(u("Sheet1"))) << f.text().toStdString();
        }
        EXPECT_EQ(fileBytes(book), before);
    }
    EXPECT_TRUE(sunk.isEmpty());
}

}  // namespace
