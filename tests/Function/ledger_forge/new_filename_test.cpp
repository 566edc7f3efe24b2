/*
 * Checks how compute_new_filename_new_loc names the volumes a PDF is split into. headed builds a
 * workbook with page, text, index and level filled in, the pass writes names to column 22 of the
 * saved file, and namesAfter reads them back. A name stands on the row where its volume starts,
 * and rows that belong to an earlier volume stay empty. The layer argument is the level at which a
 * new volume begins.
 */
#include "forge_fixture.h"

#include "failure.h"
#include "ledger_forge.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ledger_forge;
using workbook::Cell;

namespace {

struct Heading {
    const char* file;
    int page;
    const char* text;  // column 16; its index and level go to 18 and 19
};

// Rows as the parent pass leaves them: every cell a text.
workbook::Workbook headed(const std::vector<Heading>& rows)
{
    workbook::Workbook wb = withHeadings(kHeadings);
    workbook::Sheet& s = wb.sheet(QStringLiteral("Sheet1"));
    int r = 2;
    for (const Heading& h : rows) {
        s.setText(r, 1, u(h.file));
        // Pages are padded to four digits, as in 0001.
        s.setText(r, 3, QStringLiteral("%1").arg(h.page, 4, 10, QLatin1Char('0')));
        s.setText(r, 16, u(h.text));
        const IndexList idx = find_index(u(h.text));
        s.setText(r, 18, idx.ocr_index);
        // Without a level the cell is left untouched, since a text that is no number makes the
        // pass fail.
        if (idx.n_layers)
            s.setText(r, 19, QString::number(*idx.n_layers));
        ++r;
    }
    return wb;
}

class NewFileNames : public ForgeFiles {
protected:

    // Column 22 of rows 2.. after the pass.
    QStringList namesAfter(const workbook::Workbook& wb, int layer)
    {
        wb.save(book);
        compute_new_filename_new_loc(book, layer);
        const workbook::Workbook back = workbook::Workbook::load(book);
        const workbook::Sheet& s = back.sheet(u("Sheet1"));
        QStringList names;
        // maxRow bounds the list, so rows without a name show up as empty strings and the expected
        // lists have one entry per data row.
        for (int r = 2; r <= s.maxRow(); ++r)
            names << s.cell(r, 22).textValue();
        return names;
    }
};

// Headings on adjoining pages form a chain that ends at the split level: pages 4, 5 and 6 hold 1,
// 1-1 and 1-1-1, so the volume starts at page 4 and is named 1-1-1  基本. Page 12 is deeper than
// level 3 and stays in the volume of page 9. Between 2 on page 15 and 2-1 on page 18 lie other
// pages, so 2 becomes a volume of its own with a warning.
TEST_F(NewFileNames, WorkedExampleAtLevelThree) {
    const workbook::Workbook wb = headed({
        {"B01", 1, ""},
        {"B01", 4, "1 总论"},
        {"B01", 5, "1-1 概况"},
        {"B01", 6, "1-1-1 基本"},
        {"B01", 9, "1-1-2 其他"},
        {"B01", 12, "1-1-2-1 明细"},
        {"B01", 15, "2 资产"},
        {"B01", 18, "2-1 货币"},
        {"B01", 19, "2-1-1 现金"},
        {"B01", 25, "3 负债"},
    });
    EXPECT_EQ(namesAfter(wb, 3), (QStringList{
                                     u("[WARNING]B01自1页起始的无索引文件"),
                                     u("1-1-1  基本"),
                                     u(""),
                                     u(""),
                                     u("1-1-2  其他"),
                                     u(""),
                                     u("[WARNING层级隔页之间文件]2  资产"),
                                     u("2-1-1  现金"),
                                     u(""),
                                     u("3  负债"),
                                 }));
}

TEST_F(NewFileNames, BlockCases) {
    // The rows of one file form a block, and each case varies one rule of the walk through it.
    // Page 1 always starts a volume, with a warning if its row has no index or one deeper than the
    // layer. A chain that jumps from level 1 to level 4 at layer 3 is named after the deep row,
    // with a warning for the missing level. At layer 0 every index is too deep, which leaves one
    // volume per PDF.
    const struct {
        const char* name;
        int layer;
        std::vector<Heading> rows;
        QStringList names;
    } cases[] = {
        {"page-1 row alone", 3, {{"B01", 1, ""}}, {u("[WARNING]B01自1页起始的无索引文件")}},
        {"deep page-1 row",
         3,
         {{"B01", 1, "1-2-3-4 明细"}},
         {u("[WARNING]B01自1页起始的过深级别索引文件，过深级别索引为1-2-3-4")}},
        {"split row on page 1", 3, {{"B01", 1, "1-2-3 正文"}}, {u("1-2-3  正文")}},
        {"upper then split next page",
         2,
         {{"B01", 1, "1 甲"}, {"B01", 2, "1-1 乙"}, {"B01", 5, "1-2 丙"}},
         {u("1-1  乙"), u(""), u("1-2  丙")}},
        {"level skipped on next page",
         3,
         {{"B01", 1, "1 甲"}, {"B01", 2, "1-1-1-1 乙"}, {"B01", 3, "1-1-1-2 丙"}},
         {u("[WARNING索引跨级缺失]1-1-1-1  乙"), u(""), u("")}},
        {"pages between heading and deeper heading",
         3,
         {{"B01", 1, "1 甲"}, {"B01", 4, "1-1-1 乙"}},
         {u("[WARNING层级隔页之间文件]1  甲"), u("1-1-1  乙")}},
        {"same level follows",
         3,
         {{"B01", 1, "1 甲"}, {"B01", 2, "2 乙"}, {"B01", 9, "3 丙"}},
         {u("1  甲"), u("2  乙"), u("3  丙")}},
        {"index-less separator counts as contiguous",
         3,
         {{"B01", 1, ""}, {"B01", 4, "1 甲"}, {"B01", 5, ""}, {"B01", 6, "1-1-1 乙"}},
         {u("[WARNING]B01自1页起始的无索引文件"), u("1-1-1  乙"), u(""), u("")}},
        {"chain without split row takes its last name",
         3,
         {{"B01", 1, "1 甲"}, {"B01", 2, "1-1 乙"}},
         {u("1-1  乙"), u("")}},
        {"walk stays inside its block",
         3,
         {{"B01", 1, "1 甲"}, {"B02", 1, "1-1-1 乙"}},
         {u("1  甲"), u("1-1-1  乙")}},
        {"plain and deep rows after page 1 get nothing",
         2,
         {{"B01", 1, "1-1 甲"}, {"B01", 2, ""}, {"B01", 3, "1-1-1 乙"}, {"B01", 7, "1-2 丙"}},
         {u("1-1  甲"), u(""), u(""), u("1-2  丙")}},
        {"level 6: one volume per chain",
         6,
         {{"B01", 1, "1 甲"}, {"B01", 2, "1-1 乙"}, {"B01", 3, "1-1-1 丙"}, {"B01", 8, "2 丁"}, {"B01", 10, "2-1 戊"}},
         {u("1-1-1  丙"), u(""), u(""), u("[WARNING层级隔页之间文件]2  丁"), u("2-1  戊")}},
        {"level 1: chapters too",
         1,
         {{"B01", 1, "第一章 总则"}, {"B01", 2, "1-1 乙"}, {"B01", 6, "第二章 分则"}},
         {u("第一章  总则"), u(""), u("第二章  分则")}},
        {"level 0: one volume per PDF",
         0,
         {{"B01", 1, "1 甲"}, {"B01", 4, "2 乙"}, {"B02", 1, ""}, {"B02", 3, "1-1 丙"}},
         {u("[WARNING]B01自1页起始的过深级别索引文件，过深级别索引为1"), u(""),
          u("[WARNING]B02自1页起始的无索引文件"), u("")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesAfter(headed(c.rows), c.layer), c.names) << c.name;
}

// The pass writes only the cells that get a name, so a value from an earlier run survives in row
// 3, which lies inside the chain of row 2. Passing true as the third argument leaves the names as
// they are.
TEST_F(NewFileNames, ClearsNothingAndIgnoresAutoLayer) {
    workbook::Workbook wb = headed({{"B01", 1, "1 甲"}, {"B01", 2, "1-1 乙"}, {"B01", 3, "1-1-1 丙"}});
    wb.sheet(u("Sheet1")).setText(3, 22, u("earlier"));
    wb.save(book);
    compute_new_filename_new_loc(book, 3, true);
    const workbook::Workbook back = workbook::Workbook::load(book);
    const workbook::Sheet& s = back.sheet(u("Sheet1"));
    EXPECT_EQ(s.cell(2, 22).textValue(), u("1-1-1  丙"));
    EXPECT_EQ(s.cell(3, 22).textValue(), u("earlier"));
    EXPECT_TRUE(s.cell(4, 22).isEmpty());

    compute_new_filename_new_loc(book);  // default level 6
    const workbook::Workbook again = workbook::Workbook::load(book);
    EXPECT_EQ(again.sheet(u("Sheet1")).cell(2, 22).textValue(), u("1-1-1  丙"));
}

TEST_F(NewFileNames, NumberCellsAndHeadingsOnly) {
    // Pages and levels still stored as numbers (no parent pass in between).
    workbook::Workbook wb = headed({{"B01", 1, "1 甲"}, {"B01", 2, "1-1 乙"}});
    workbook::Sheet& s = wb.sheet(u("Sheet1"));
    // The numbers replace the padded texts that headed wrote; page 1 then has to adjoin page 2
    // just as 0001 adjoins 0002.
    s.setNumber(2, 3, 1);
    s.setNumber(3, 3, 2);
    s.setNumber(2, 19, 1);
    s.setNumber(3, 19, 2);
    EXPECT_EQ(namesAfter(wb, 2), (QStringList{u("1-1  乙"), u("")}));

    // With headings alone there is no block to walk, but the file must still load with its 22
    // columns.
    const workbook::Workbook empty = headed({});
    EXPECT_EQ(namesAfter(empty, 3), QStringList());
    EXPECT_EQ(workbook::Workbook::load(book).sheet(u("Sheet1")).maxColumn(), 22);
}

// Each case spoils one cell of a valid two-row workbook, or leaves a gap in it, so the failure can
// come from that fault alone. Column 16 must hold text here: a number in it is refused.
TEST_F(NewFileNames, DataFaultsFailAndKeepTheFile) {
    const char* const cases[] = {"empty page", "word page", "bad level", "number text", "gap"};
    for (const char* name : cases) {
        workbook::Workbook wb = headed({{"B01", 1, "1 甲"}, {"B01", 2, "1-1 乙"}});
        workbook::Sheet& s = wb.sheet(u("Sheet1"));
        const QString which = u(name);
        if (which == u("empty page"))
            s.clearCell(3, 3);
        else if (which == u("word page"))
            s.setText(3, 3, u("二"));
        else if (which == u("bad level"))
            s.setText(3, 19, u("二级"));
        else if (which == u("number text"))
            s.setNumber(3, 16, 1);
        else {
            // Empty rows between blocks form a block whose page is empty.
            s.setText(5, 1, u("B02"));
            // Row 4 stays empty between the blocks in rows 3 and 5.
            s.setText(5, 3, u("0001"));
        }
        wb.save(book);
        // The bytes are compared because a failed pass must not leave a half-written workbook
        // behind.
        const QByteArray before = fileBytes(book);
        EXPECT_THROW(compute_new_filename_new_loc(book, 2), common::Failure) << name;
        EXPECT_EQ(fileBytes(book), before) << name;
    }
}

}  // namespace
