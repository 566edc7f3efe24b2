/*
 * Checks the length of the longest common subsequence, the similarity ratio built on it, and the
 * table that loadDictiloc makes from recognised texts and a catalogue. The length is compared with
 * a slow reference on random input, the ratio with worked pairs, and the table row by row. The
 * table tests choose the settings file first, because the match threshold is read from it.
 */
#include "matchvault.h"

#include "failure.h"
#include "pytext.h"
#include "settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace matchvault;

static QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Plain dynamic programming: d[i][j] is the common length of the first i characters of a and the
// first j of b. Row 0 and column 0 stay 0 for the empty prefix. Equal characters extend the
// diagonal by one, otherwise the better neighbour is carried on.
static int referenceCommon(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
            d[i][j] = a[i - 1] == b[j - 1] ? d[i - 1][j - 1] + 1 : std::max(d[i - 1][j], d[i][j - 1]);
    return d[a.size()][b.size()];
}

TEST(CommonLength, KnownPairs) {
    // The shared characters must keep their order but need not be adjacent: "kitten" and "sitting"
    // share i, t, t, n, which makes 4, while "abc" and "cba" share just one in order.
    const struct { const char* a; const char* b; int n; } cases[] = {
        {"kitten", "sitting", 4}, {"", "abc", 0}, {"abc", "", 0}, {"", "", 0},
        {"3-2货币资金", "3-2货币资金", 7}, {"3-2货币资金", "3-2货币资金(银行存款)", 7},
        {"第三章总则", "第二章总则", 4}, {"abc", "cba", 1},
    };
    // Lengths are counted in code points, so a Chinese character counts as one and not as its
    // three UTF-8 bytes.
    for (const auto& c : cases)
        EXPECT_EQ(commonLength(common::codePoints(u(c.a)), common::codePoints(u(c.b))), c.n) << c.a << " " << c.b;
}

TEST(CommonLength, AgreesWithTheTableMethodUpToAndBeyond64) {
    // The fixed seed repeats the same 400 pairs on every run, so a failure can be reproduced.
    // Seven letters make matches frequent.
    std::mt19937 rng(7);
    const char32_t alphabet[] = {U'a', U'b', U'c', U'货', U'币', U'-', U'3'};
    for (int round = 0; round < 400; ++round) {
        // Lengths run from 0 to 79, so empty texts and both sides of 64 can come up.
        std::vector<char32_t> a(size_t(rng() % 80)), b(size_t(rng() % 80));
        for (auto& c : a)
            c = alphabet[rng() % 7];
        for (auto& c : b)
            c = alphabet[rng() % 7];
        ASSERT_EQ(commonLength(a, b), referenceCommon(a, b)) << a.size() << " " << b.size();
    }
}

TEST(Similarity, NormalisedTexts) {
    EXPECT_EQ(similarity(u("3-2货币资金"), u("3-2货币资金")), 1.0);
    EXPECT_EQ(similarity(u("３－２ 货币 资金"), u("3-2货币资金")), 1.0);  // full width, blanks
    EXPECT_EQ(similarity(u("ABC"), u("abc")), 1.0);
    // Two empty texts count as 0.0, not as equal; the ratio would be 0 over 0.
    EXPECT_EQ(similarity(u(""), u("")), 0.0);
    EXPECT_EQ(similarity(u("abc"), u("")), 0.0);
    // The ratio is twice the common length over the sum of both lengths: "abc" is shared, so 2 x 3
    // / (5 + 5) = 0.6.
    EXPECT_DOUBLE_EQ(similarity(u("abcde"), u("abcxy")), 0.6);
    EXPECT_DOUBLE_EQ(similarity(u("3-2货币资金"), u("3-2货币资金(银行存款)")), 0.7);
}

// Points the settings at a file that does not exist, so the defaults apply unless a test writes
// its own. TearDown takes the path back before the temporary folder is deleted.
class Matcher : public ::testing::Test {
protected:
    void SetUp() override { settings::useFile(dir.filePath("absent.ini")); }
    void TearDown() override { settings::useFile(QString()); }
    QTemporaryDir dir;
};

TEST_F(Matcher, KeepsRowsAndFillsSixteenColumns) {
    // Unsorted names with a duplicate show that rows are neither sorted nor merged.
    const QStringList files = {"b", "a", "a"};
    const QStringList texts = {u("3-2货币资金"), u("第三章总则"), u("无关文字")};
    const QStringList pages = {"0001", "0002", "0010"};
    const QStringList mins = {"90", "80", "70"};
    const QStringList avgs = {"95.5", "85.5", "75.5"};
    const QStringList catalogue = {u("3-1库存现金"), u("3-2货币资金(银行存款)"), u("第三章总则"),
                                   u("3-2货币资金(银行存款)")};
    // In each row, columns 0 to 4 repeat the inputs, 5 to 14 hold five pairs of score and
    // catalogue text, and 15 holds the text finally chosen.
    const Table t = loadDictiloc(files, texts, pages, mins, avgs, catalogue, 500, "result.xlsx");

    EXPECT_EQ(t.columns, headings());
    ASSERT_EQ(t.columns.size(), 16);
    ASSERT_EQ(t.rows.size(), 3u);
    for (int r = 0; r < 3; ++r) {
        const QStringList& row = t.rows[size_t(r)];
        ASSERT_EQ(row.size(), 16);
        EXPECT_EQ(row.mid(0, 5), (QStringList{files[r], texts[r], pages[r], mins[r], avgs[r]}));
        // Three distinct catalogue texts: the last two match pairs are empty.
        EXPECT_EQ(row.mid(11, 4), (QStringList{"", "", "", ""}));
    }
    // Best first; the repeated catalogue text counts once.
    const QStringList& first = t.rows[0];
    EXPECT_EQ(first[5], "0.7");  // 2 x 7 of 7 + 13 characters
    EXPECT_EQ(first[6], u("3-2货币资金(银行存款)"));
    EXPECT_EQ(first[15], u("3-2货币资金(银行存款)"));
    const QStringList& second = t.rows[1];
    EXPECT_EQ(second[5], "1.0");
    EXPECT_EQ(second[6], u("第三章总则"));
    EXPECT_EQ(second[15], u("第三章总则"));
    // Nothing similar enough: the recognised text stays.
    const QStringList& third = t.rows[2];
    EXPECT_EQ(third[15], u("无关文字"));
}

TEST_F(Matcher, ThresholdIsReachedAtEquality) {
    const QStringList one = {"x"};
    const struct { const char* text; const char* ini; const char* expected; } cases[] = {
        {"abcde", "", "abcxy"},                      // 0.6 reaches the default 0.6
        {"abttt", "", "abttt"},                      // 0.4 does not
        {"abcde", "MATCH_THRESHOLD=0.9\n", "abcde"}, // a higher setting
    };
    for (const auto& c : cases) {
        const QString ini = dir.filePath("t.ini");
        QFile f(ini);
        // WriteOnly empties the file, so each case sees just its own setting. It is closed before
        // useFile so that the text has reached the disk.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.ini);
        f.close();
        settings::useFile(ini);
        const Table t = loadDictiloc(one, {u(c.text)}, one, one, one, {"abcxy", "zzzzz"}, 500, "result.xlsx");
        EXPECT_EQ(t.rows[0][15], u(c.expected)) << c.text << " " << c.ini;
    }
}

TEST_F(Matcher, TiesKeepCatalogueOrderAndEmptyInputsWork) {
    const QStringList one = {"x"};
    // "ab" scores 1.0 with itself. The texts sharing one letter score 2 x 1 / 4 = 0.5 and follow
    // in catalogue order, while "zz" scores 0 and finds no place among the five.
    const Table t = loadDictiloc(one, {"ab"}, one, one, one, {"ax", "xb", "ab", "zz", "az", "bb"}, 500, "r");
    const QStringList& row = t.rows[0];
    EXPECT_EQ(row.mid(5, 10), (QStringList{"1.0", "ab", "0.5", "ax", "0.5", "xb", "0.5", "az", "0.5", "bb"}));

    const Table none = loadDictiloc(one, {u("3-2货币资金")}, one, one, one, {}, 500, "r");
    // With no catalogue the five pairs are still there but blank, as a null QString equals an
    // empty one. The row keeps its sixteen columns.
    EXPECT_EQ(none.rows[0].mid(5, 10), QStringList(QVector<QString>(10).toList()));
    EXPECT_EQ(none.rows[0][15], u("3-2货币资金"));

    const Table empty = loadDictiloc({}, {}, {}, {}, {}, {"a"}, 500, "r");
    EXPECT_TRUE(empty.rows.empty());
    // The headings are present even when there are no rows.
    EXPECT_EQ(empty.columns.size(), 16);
}

TEST_F(Matcher, ColumnsOfDifferentLengthsFail) {
    // The texts have one entry and the other columns two, so rows cannot be paired up.
    EXPECT_THROW(loadDictiloc({"a", "b"}, {"x"}, {"1", "2"}, {"1", "2"}, {"1", "2"}, {}, 500, "r"), common::Failure);
}
