/*
 * Exports a small SQLite table to an Excel workbook and reads the cells back. The export gets
 * nothing but the folder, so the database, table and workbook names used here are part of what is
 * tested. The second test runs it in an empty folder and expects a failure that leaves no
 * workbook.
 */
#include "forge_fixture.h"

#include "failure.h"
#include "ledger_forge.h"
#include "sqlitedb.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs in a temporary working folder and goes back afterwards.
class InFolder : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised while the fixture is built, so it holds the old folder before SetUp changes it.
    QString before = QDir::currentPath();
    void SetUp() override { ASSERT_TRUE(QDir::setCurrent(dir.path())); }
    void TearDown() override { QDir::setCurrent(before); }
};

TEST_F(InFolder, DumpsTheRecognitionTextTable) {
    {
        sqlitedb::Connection db(dir.filePath(u("txt_OCR.db")), sqlitedb::Connection::Mode::OpenOrCreate);
        db.run(u("create table TB_OCR(filename varchar(255) ,OCRtxt varchar(720), n_page varchar(5), "
                 "min_score varchar(50), avg_score varchar(50))"));
        db.run(u("insert into TB_OCR values (?, ?, ?, ?, ?)"),
               {u("B01"), u("3-2 货币资金\n=1+1"), u("0005"), u("0.9"), u("NA")});
        // A NULL must come back as an empty cell in row 3, below the heading and B01.
        db.run(u("insert into TB_OCR values (?, ?, ?, ?, ?)"), {u("B02"), std::nullopt, u("0001"), u(""), u("1")});
    }
    ledger_forge::gen_ori_ocr_excel(dir.path());
    const workbook::Workbook wb = workbook::Workbook::load(dir.filePath(u("ori_tb_OCR.xlsx")));
    EXPECT_EQ(wb.sheetNames(), QStringList{u("Sheet1")});
    const workbook::Sheet& s = wb.sheet(u("Sheet1"));
    const char* const headings[] = {"filename", "OCRtxt", "n_page", "min_score", "avg_score"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(s.cell(1, c + 1).textValue(), u(headings[c]));
    EXPECT_EQ(s.cell(2, 2).textValue(), u("3-2 货币资金\n=1+1"));
    // Comparing the whole cell rather than its text rules out a number 5, which would lose the
    // leading zeros.
    EXPECT_EQ(s.cell(2, 3), workbook::Cell::text(u("0005")));
    EXPECT_EQ(s.cell(2, 5), workbook::Cell::text(u("NA")));
    EXPECT_TRUE(s.cell(3, 2).isEmpty());
    EXPECT_EQ(s.cell(3, 1).textValue(), u("B02"));
    EXPECT_EQ(s.maxRow(), 3);
    EXPECT_EQ(s.maxColumn(), 5);
}

TEST_F(InFolder, MissingTableFails) {
    EXPECT_THROW(ledger_forge::gen_ori_ocr_excel(dir.path()), common::Failure);
    EXPECT_FALSE(QFile::exists(dir.filePath(u("ori_tb_OCR.xlsx"))));
}

}  // namespace
