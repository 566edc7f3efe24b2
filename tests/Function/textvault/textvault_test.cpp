/*
 * Tests the store of recognised texts, a TB_OCR table in txt_OCR.db. Two ways of using it are
 * covered: a file in the database folder under the current folder, rebuilt empty by creat_tb or
 * recreateTable, and a file in a folder passed by the caller, filled by insert_one_data_TB_OCR and
 * read by get_df_from_sqlite_OCRtxt. Tests look into the files with sqlitedb connections of their
 * own, to plant rows that must vanish and to check the schema and storage kinds.
 */
#include "textvault.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace textvault;

namespace {

class TextStore : public ::testing::Test {
protected:
    // Creates the database folder up front because creat_tb does not make it; tests that need it
    // absent remove it again.
    void SetUp() override {
        old_ = QDir::currentPath();
        QDir::setCurrent(work_.path());
        QDir().mkdir("database");
    }
    void TearDown() override { QDir::setCurrent(old_); }

    // work_ becomes the current folder, while beside_ is handed over as an explicit path.
    QTemporaryDir work_, beside_;
    QString old_;
};

}  // namespace

TEST_F(TextStore, FreshTableEachTime) {
    EXPECT_FALSE(creat_tb().has_value());
    {
        sqlitedb::Connection db("./database/txt_OCR.db", sqlitedb::Connection::Mode::OpenOnly);
        // A row planted between the two creat_tb calls; the second call has to drop it.
        db.run("insert into TB_OCR values ('a','b','1','2','3')");
    }
    EXPECT_FALSE(creat_tb().has_value());
    const auto table = get_df_from_sqlite_OCRtxt(QDir(work_.path()).filePath("database"));
    EXPECT_EQ(table.columns, QStringList({"filename", "OCRtxt", "n_page", "min_score", "avg_score"}));
    EXPECT_TRUE(table.rows.isEmpty());
}

TEST_F(TextStore, MissingDatabaseFolderRaises) {
    QDir("database").removeRecursively();
    EXPECT_THROW(creat_tb(), sqlitedb::SqlError);
}

TEST_F(TextStore, RowsBesideTheModuleKeepTextForms) {
    const QString folder = beside_.path();
    // Without the table the insert fails, and leaves an empty file behind.
    EXPECT_THROW(insert_one_data_TB_OCR("a", "b", 1, 2, 3, folder), sqlitedb::SqlError);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath("txt_OCR.db")));
    {
        // OpenOnly works because the failed insert above already left the file there.
        sqlitedb::Connection db(QDir(folder).filePath("txt_OCR.db"), sqlitedb::Connection::Mode::OpenOnly);
        db.run("create table TB_OCR(filename varchar(255) ,OCRtxt varchar(720), n_page varchar(5), "
               "min_score varchar(50), avg_score varchar(50))");
    }
    // Numbers are stored as text in their shortest exact form: the integer 5 stays "5", the double
    // 97.0 keeps its ".0", and 0.1 + 0.2 shows all 17 digits.
    insert_one_data_TB_OCR(QString::fromUtf8("底稿.pdf"), QString::fromUtf8("3-2 O'Brien \"货币资金\""), 5, 97.0,
                           0.1 + 0.2, folder);
    insert_one_data_TB_OCR("b.pdf", "x", int64_t(12), 1e-05, 88.5, folder);
    const auto table = get_df_from_sqlite_OCRtxt(folder);
    ASSERT_EQ(table.rows.size(), 2);
    EXPECT_EQ(table.rows[0], QStringList({QString::fromUtf8("底稿.pdf"), QString::fromUtf8("3-2 O'Brien \"货币资金\""),
                                          "5", "97.0", "0.30000000000000004"}));
    EXPECT_EQ(table.rows[1], QStringList({"b.pdf", "x", "12", "1e-05", "88.5"}));
}

TEST(TextVaultModule, FolderIsWhereTheLibraryLies) {
    // The library's file name depends on the platform, so finding either one is enough.
    EXPECT_TRUE(QFileInfo(QDir(moduleFolder()).filePath("libtextvault.so")).exists() ||
                QFileInfo(QDir(moduleFolder()).filePath("textvault.dll")).exists());
}

TEST_F(TextStore, RecreatedTableHasTheLoadersStatementAndNoOldRows) {
    QDir("database").removeRecursively();
    // The first slash is fixed and the second follows the platform, so on Windows the path mixes
    // both kinds.
    EXPECT_EQ(workingDbPath(), QString("./database") + QDir::separator() + "txt_OCR.db");
    recreateTable();  // makes the folder
    {
        sqlitedb::Connection db(workingDbPath(), sqlitedb::Connection::Mode::OpenOnly);
        // An old row that the second recreateTable has to remove.
        insertRow(db, "a", "O'Brien", "0001", "97", "97.4");
    }
    recreateTable();
    sqlitedb::Connection db(workingDbPath(), sqlitedb::Connection::Mode::OpenOnly);
    const auto schema = db.run("select name, sql from sqlite_master");
    ASSERT_EQ(schema.rows.size(), 1u);
    // SQLite keeps the statement as given, with its first two words in capitals.
    EXPECT_EQ(*schema.rows[0][1], "CREATE TABLE TB_OCR(filename varchar(255) , OCRtxt varchar(720), n_page varchar(5), "
                                  "min_score varchar(50), avg_score varchar(50))");
    EXPECT_TRUE(db.run("select * from TB_OCR").rows.empty());
    insertRow(db, QString::fromUtf8("底稿's"), "x;y", "0002", "1e-05", "90.0");
    const auto rows = db.run("select * from TB_OCR");
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(*rows.rows[0][0], QString::fromUtf8("底稿's"));
    // The varchar column gives text affinity, so "1e-05" is not turned into a number.
    EXPECT_EQ(rows.kinds[0][3], sqlitedb::Kind::Text);
    EXPECT_EQ(*rows.rows[0][4], "90.0");
}

TEST_F(TextStore, RecreateFailsWhenAFolderHoldsTheNameAndLeavesIt) {
    // A folder with something in it takes the database's name, so recreating must fail without
    // deleting what lies inside.
    QDir().mkpath("database/txt_OCR.db/inner");
    EXPECT_THROW(recreateTable(), common::Failure);
    EXPECT_TRUE(QFileInfo("database/txt_OCR.db/inner").isDir());
}

TEST_F(TextStore, AFailedInsertLeavesNoTransactionOpen) {
    sqlitedb::Connection db(workingDbPath(), sqlitedb::Connection::Mode::OpenOrCreate);
    EXPECT_THROW(insertRow(db, "a", "b", "c", "d", "e"), sqlitedb::SqlError);  // no TB_OCR
    db.run("create table TB_OCR(filename, OCRtxt, n_page, min_score, avg_score)");
    insertRow(db, "a", "b", "c", "d", "e");  // would fail inside a left-open transaction's BEGIN
    // A second connection sees committed rows alone, so finding the row proves that insertRow
    // ended its transaction.
    sqlitedb::Connection other(workingDbPath(), sqlitedb::Connection::Mode::OpenOnly);
    EXPECT_EQ(other.run("select * from TB_OCR").rows.size(), 1u);  // committed
}
