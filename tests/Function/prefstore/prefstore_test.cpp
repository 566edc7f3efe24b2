/*
 * Tests the option store through its public functions, each test in an empty temporary working
 * folder. Answers are variants, so a test first checks which alternative it holds (rows, a
 * message, a flag or a failure) and then its content. Some tests also open the store file directly
 * with sqlitedb, to see rows without going through getOption or to set up a file that lacks the
 * expected table.
 */
#include "prefstore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace prefstore;

namespace {

// Each test runs in a fresh working folder.
class OptionStore : public ::testing::Test {
protected:
    // The current folder belongs to the whole process, so tests of this fixture can't run side by
    // side in one process. The old folder is remembered for TearDown.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        old_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
    }
    // Leaves the temporary folder before dir_ is destroyed and removes it.
    void TearDown() override { QDir::setCurrent(old_); }

    // If the answer isn't a list of rows, the EXPECT records it and std::get then throws, so the
    // test ends there rather than going on with no data.
    static std::vector<OptionRow> rowsOf(const QString& name) {
        auto answer = getOption(name);
        EXPECT_TRUE(std::holds_alternative<std::vector<OptionRow>>(answer));
        return std::get<std::vector<OptionRow>>(answer);
    }
    // Reads the table with plain SQL and opens the file without creating it, so the store must
    // exist by the time this is called.
    static std::vector<QString> allNames() {
        sqlitedb::Connection db(storePath(), sqlitedb::Connection::Mode::OpenOnly);
        std::vector<QString> names;
        for (const auto& r : db.run("select name from Useroption").rows)
            names.push_back(*r[0]);
        return names;
    }

    QTemporaryDir dir_;
    QString old_;
};

}  // namespace

TEST_F(OptionStore, MissingStoreGivesMessageAndCreatesNothing) {
    auto answer = getOption("SqlExcel");
    ASSERT_TRUE(std::holds_alternative<QString>(answer));
    // A missing store answers with a text, unlike an unknown name in an existing store, which
    // gives an empty list.
    EXPECT_EQ(std::get<QString>(answer), QString::fromUtf8("保存dataOption路径不存在"));
    EXPECT_FALSE(QFileInfo::exists("database"));
}

TEST_F(OptionStore, FirstInsertCreatesDefaultRowsAndSetsValues) {
    // The first item is the option's name; the items after it fill the values from index 0 on.
    auto r = InsertDb({"SqlExcel", "D:/out", "2", "", ""});
    ASSERT_TRUE(std::holds_alternative<bool>(r));
    EXPECT_FALSE(std::get<bool>(r));

    std::vector<QString> expected(defaultNames().begin(), defaultNames().end());
    EXPECT_EQ(allNames(), expected);

    auto rows = rowsOf("SqlExcel");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].values[0], QString("D:/out"));
    EXPECT_EQ(rows[0].values[1], QString("2"));
    EXPECT_EQ(rows[0].values[2], QString(""));  // empty text, not null
    EXPECT_EQ(rows[0].values[3], QString(""));
    // The row had four values, so indexes 4 to 6 were never written and stay null, which is
    // distinct from the empty texts above.
    for (int i = 4; i < 7; ++i)
        EXPECT_FALSE(rows[0].values[size_t(i)].has_value());

    // A later five-item row leaves value5 as the six-item row set it.
    InsertDb({"splitPdf", "out", "", "", "", "moved"});
    InsertDb({"splitPdf", "out2", "", "", ""});
    rows = rowsOf("splitPdf");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].values[0], QString("out2"));
    EXPECT_EQ(rows[0].values[4], QString("moved"));
}

TEST_F(OptionStore, LookupsAndNewNames) {
    InsertDb({"getGe", "a", "b", "", "19"});
    EXPECT_TRUE(rowsOf("absent").empty());
    EXPECT_TRUE(rowsOf("getge").empty());  // names match case-sensitively
    // "OCR" was never inserted here: its row comes from the defaults, with all seven values null.
    auto unwritten = rowsOf("OCR");
    ASSERT_EQ(unwritten.size(), 1u);
    for (const auto& v : unwritten[0].values)
        EXPECT_FALSE(v.has_value());

    InsertDb({"custom", "x"});
    auto names = allNames();
    // The 14 default rows plus "custom"; "getGe" is one of the defaults, so inserting it added no
    // row.
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names.back(), "custom");
    EXPECT_EQ(rowsOf("custom")[0].values[0], QString("x"));
}

TEST_F(OptionStore, HostileTextsRoundTrip) {
    // The name is itself an SQL fragment. If it were pasted into a statement instead of stored as
    // data, the table could be lost and the reads below would fail.
    const QStringList row = {QString::fromUtf8("it's \"底稿\"; drop table Useroption;--"), "C:\\a\\b'", "\"", ";", "\\",
                             QChar(0xFEFF) + QString::fromUtf8("D:/底稿")};  // a leading U+FEFF stays
    InsertDb(row);
    auto rows = rowsOf(row[0]);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, row[0]);
    // row[0] is the name, so item i of the row is found at values[i - 1].
    for (int i = 1; i < row.size(); ++i)
        EXPECT_EQ(rows[0].values[size_t(i - 1)], row[i]);
    EXPECT_EQ(allNames().size(), 15u);
}

TEST_F(OptionStore, FailuresHandedBackOrRaised) {
    // The name alone has nothing to update: caught and handed back.
    auto r = InsertDb({"getGe"});
    EXPECT_TRUE(std::holds_alternative<StoreFailure>(r));
    // More than seven values is raised.
    EXPECT_THROW(InsertDb({"getGe", "1", "2", "3", "4", "5", "6", "7", "8"}), common::Failure);
    // checkOrAdd on an existing row does nothing; creatPrefstore on an existing file too.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(checkOrAdd("getGe")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(creatPrefstore()));
}

TEST_F(OptionStore, BrokenStoreFileGivesCaughtFailure) {
    QDir().mkdir("database");
    {
        sqlitedb::Connection db(storePath(), sqlitedb::Connection::Mode::OpenOrCreate);
        // Leaves a valid SQLite file that lacks the Useroption table, so opening succeeds and the
        // query is what fails.
        db.run("create table other(x)");
    }
    EXPECT_TRUE(std::holds_alternative<StoreFailure>(getOption("getGe")));
    // The lookup of checkOrAdd is not guarded.
    EXPECT_THROW(checkOrAdd("getGe"), StoreFailure);
}

TEST_F(OptionStore, AnswersAsADiagnosticLineShowsThem) {
    EXPECT_EQ(answerText(getOption("SqlExcel")), QString::fromUtf8(kMissingStoreText));
    InsertDb({"SqlExcel", "D:/out's", "3", "", ""});
    // Texts stand in single quotes, but one that contains a single quote stands in double quotes.
    // Empty texts show as '' and nulls as None.
    EXPECT_EQ(answerText(getOption("SqlExcel")),
              QStringLiteral("[('SqlExcel', \"D:/out's\", '3', '', '', None, None, None)]"));
    EXPECT_EQ(answerText(getOption("nothing")), QStringLiteral("[]"));
    // Just the message is shown; the file name and number given with it don't appear.
    EXPECT_EQ(answerText(StoreFailure("no such table: Useroption", "x.cpp", 1)),
              QStringLiteral("no such table: Useroption"));
}
