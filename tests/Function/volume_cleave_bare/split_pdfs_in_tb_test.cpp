/*
 * Drives split_pdfs_in_tb from a workbook through to the volumes it writes. The fixture makes
 * source PDFs and an eleven-column table in a temporary folder; a row with a volume name opens a
 * volume, and the rows after it supply bookmarks. The tests then read back page ids, outlines,
 * text files and, in one case, the whole printed trace. The last flag decides whether the pages
 * named in the table stay in the volumes, which shifts both page lists and bookmark targets.
 */
#include "volume_cleave_bare.h"

#include "pdftestkit.h"

#include "failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using pdftestkit::outlineLines;
using volume_cleave_bare::split_pdfs_in_tb;
using Ids = std::vector<int>;
using Lines = std::vector<QString>;

namespace {

// The older layout: name 1, text 2, page 3, index 7, volume name 11.
std::map<int, QString> row(const QString& source, const QString& page, const QString& text, const QString& index,
                           const QString& volume = QString())
{
    // An empty volume name marks a row that does not open a volume. Pages are passed as text, so
    // that forms such as 0005 can be tested.
    return {{1, source}, {2, text}, {3, page}, {7, index}, {11, volume}};
}

class BareWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(dir.path()).mkdir(QStringLiteral("src"));
        QDir(dir.path()).mkdir(QStringLiteral("out"));
    }
    QString src() const { return dir.filePath(QStringLiteral("src")); }
    QString out() const { return dir.filePath(QStringLiteral("out")); }
    QString book() const { return dir.filePath(QStringLiteral("old.xlsx")); }
    QString vol(const QString& name) const { return out() + QLatin1Char('/') + name; }
    void source(const QString& name, int pages) { pdftestkit::makePdf(src() + QLatin1Char('/') + name + ".pdf", pages); }
    void table(const std::vector<std::map<int, QString>>& rows)
    {
        QStringList h;
        for (int c = 1; c <= 11; ++c)
            h << QStringLiteral("c%1").arg(c);
        pdftestkit::makeWorkbook(book(), h, rows);
    }
    QByteArray bookBytes() const
    {
        QFile f(book());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    QTemporaryDir dir;
};

TEST_F(BareWalk, DroppedSeparatorsAndTheExactTrace)
{
    source(QStringLiteral("a"), 12);
    // Volume 1 runs from page 1 to 8, one before the next volume's 9. Dropping separators 1 and 5
    // leaves 2, 3, 4, 6, 7, 8, so the bookmark for page 5 lands on the volume's page 4, which is
    // source page 6.
    table({row("a", "1", "1甲", "1", "1  甲"), row("a", "5", "1-1乙", "1-1"), row("a", "9", "2 丙", "2", "2  丙")});
    const QByteArray before = bookBytes();
    testing::internal::CaptureStdout();
    split_pdfs_in_tb(book(), src(), out(), false);
    const QString printed = QString::fromUtf8(QByteArray::fromStdString(testing::internal::GetCapturedStdout()));

    EXPECT_EQ(pdftestkit::pageIds(vol("1  甲.pdf")), (Ids{2, 3, 4, 6, 7, 8}));
    EXPECT_EQ(outlineLines(vol("1  甲.pdf")), (Lines{"0 1-1  乙 @4"}));
    EXPECT_EQ(pdftestkit::pageIds(vol("2  丙.pdf")), (Ids{10, 11, 12}));
    EXPECT_TRUE(outlineLines(vol("2  丙.pdf")).empty());
    EXPECT_TRUE(pdftestkit::qpdfCheck(vol("1  甲.pdf")));
    EXPECT_EQ(bookBytes(), before);

    const QString a = src() + "/a.pdf", v1 = vol("1  甲.pdf"), v2 = vol("2  丙.pdf");
    const QString dollars(39, QLatin1Char('$'));
    const QString qs = QStringLiteral("$$$$$$$$$$$$$QQQQQQQQQQQQQQ$$$$$$$$$$$$$$$$$$$");
    // The last volume has no successor, so its end is printed empty. The list of dropped pages
    // keeps growing across volumes: [1, 5], then [1, 5, 9]. The final empty entry comes from
    // splitting after the closing newline.
    const QStringList expected = {
        "--------------------------", "2", "4",
        dollars, "1  甲", "1", "8", "[['1  甲', 1, '', '1'], ['1-1  乙', 4, '', '1-1']]",
        "这是报错信号", "('" + a + "', '" + v1 + "', 1, 8, [1, 5])",
        "a", "a1", "b", "add_one_bookmark success! bookmark title is: 1-1  乙", "c",
        "save2file success! new file is: " + v1, qs,
        dollars, "2  丙", "9", "", "[['2  丙', 1, '', '2']]",
        "这是报错信号", "('" + a + "', '" + v2 + "', 9, '', [1, 5, 9])",
        "a", "a1", "b", "c", qs,
        "读表结束", ""};
    EXPECT_EQ(printed.split(QLatin1Char('\n')), expected) << printed.toStdString();
}

TEST_F(BareWalk, SeparatorsKept)
{
    source(QStringLiteral("a"), 12);
    // Zero-padded pages read as plain numbers, and with nothing dropped the bookmark stays on page
    // 5.
    table({row("a", "0001", "1甲", "1", "1  甲"), row("a", "0005", "1-1乙", "1-1"), row("a", "0009", "2 丙", "2", "2  丙")});
    split_pdfs_in_tb(book(), src(), out(), true);
    EXPECT_EQ(pdftestkit::pageIds(vol("1  甲.pdf")), (Ids{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(outlineLines(vol("1  甲.pdf")), (Lines{"0 1-1  乙 @5"}));
    EXPECT_EQ(pdftestkit::pageIds(vol("2  丙.pdf")), (Ids{9, 10, 11, 12}));
}

TEST_F(BareWalk, OutlineRuleBelowAVolumeOfLevelTwo)
{
    source(QStringLiteral("s"), 8);
    table({row("s", "1", "3-2 存货", "3-2", "3-2  存货"), row("s", "2", "3-2-1甲", "3-2-1"),
           row("s", "3", "附表", ""), row("s", "4", "3-2-1-1乙", "3-2-1-1"), row("s", "5", "3-2-2丙", "3-2-2"),
           row("s", "6", "3-2-1-1-1-1丁", "3-2-1-1-1-1")});
    split_pdfs_in_tb(book(), src(), out(), true);
    // Depth counts from below the volume. The row without an index goes one level under 3-2-1, and
    // 3-2-1-1-1-1, whose direct parent is absent, hangs under 3-2-1-1; its line therefore precedes
    // 3-2-2 although its page comes later.
    EXPECT_EQ(outlineLines(vol("3-2  存货.pdf")),
              (Lines{"0 3-2-1  甲 @2", "1 附表 @3", "1 3-2-1-1  乙 @4", "2 3-2-1-1-1-1  丁 @6", "0 3-2-2  丙 @5"}));
}

TEST_F(BareWalk, EmptyVolumeTitlesGoToTheTextFileBesideTheVolumes)
{
    source(QStringLiteral("e"), 6);
    // Volume 3-2 covers page 1 alone, since volume 4 starts on page 2. Dropping that page empties
    // it, so its titles go to a text file.
    table({row("e", "1", "3-2 存货", "3-2", "3-2  存货"), row("e", "1", "3-2-1甲", "3-2-1"), row("e", "1", "附表", ""),
           row("e", "2", "4 乙", "4", "4  乙")});
    split_pdfs_in_tb(book(), src(), out(), false);
    EXPECT_EQ(pdftestkit::readText(vol("3-2  存货.txt")),
              QStringLiteral("3-2  存货\r\n文件页数为0，无法添加pdf书签，具体文件未处理书签内容情况如下：\r\n"
                             "3-2-1  甲\r\n附表\r\n"));
    EXPECT_TRUE(QFileInfo(vol("3-2  存货")).isDir());
    EXPECT_EQ(pdftestkit::pageIds(vol("4  乙.pdf")), (Ids{3, 4, 5, 6}));
}

TEST_F(BareWalk, NeitherStallsNorLoopsOnRowsWithoutVolumeName)
{
    source(QStringLiteral("x"), 4);
    source(QStringLiteral("y"), 3);
    // The first block of x ends at the blank row, so volume 1 甲 runs to the last page of x. The
    // row of y names no volume and yields no file.
    table({{}, row("x", "1", "前言", ""), row("x", "2", "1 甲", "1", "1  甲"), {}, row("y", "1", "无名", ""),
           row("x", "1", "1 乙", "1", "1  乙")});
    split_pdfs_in_tb(book(), src(), out(), true);
    EXPECT_EQ(pdftestkit::pageIds(vol("1  甲.pdf")), (Ids{2, 3, 4}));
    // The second run of rows of x is a block of its own.
    EXPECT_EQ(pdftestkit::pageIds(vol("1  乙.pdf")), (Ids{1, 2, 3, 4}));
    EXPECT_EQ(QDir(out()).entryList(QDir::Files).size(), 2);
}

TEST_F(BareWalk, FailuresReachTheCaller)
{
    source(QStringLiteral("f"), 3);
    table({row("f", "1", "1 甲", "1", "a/b")});
    EXPECT_THROW(split_pdfs_in_tb(book(), src(), out(), false), common::Failure);
    table({row("f", "1", "1 甲", "1", "1  甲"), row("f", "2", "1 乙", "1", "1  乙")});
    EXPECT_THROW(split_pdfs_in_tb(book(), src(), out() + QStringLiteral("/none"), false), common::Failure);
    table({row("g", "1", "1 甲", "1", "1  甲")});
    EXPECT_THROW(split_pdfs_in_tb(book(), src(), out(), false), common::Failure);
}

TEST(BareLeadingIndexOutline, SameRuleAsTheNewerModule)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("x.pdf"));
    pdftestkit::makePdf(pdf, 3);
    // The titles are bare indexes, and depth follows the number of parts: 3-1-2 has three, hence
    // level 2. The outline is added to the PDF in place.
    volume_cleave_bare::add_bookmarks_layers_to_single_DividerHunt(pdf, {{"3", 1}, {"3-1", 2}, {"3-1-2", 3}});
    EXPECT_EQ(outlineLines(pdf), (Lines{"0 3 @1", "1 3-1 @2", "2 3-1-2 @3"}));
}

}  // namespace
