/*
 * Tests split_pdf, which copies a page range less a droplist into a new PDF. The fixture gives
 * each test a ten-page source and an output folder with five placeholder folders, and collects
 * reports in shown and in the file at log(). A call ends in one of three ways: a returned path,
 * std::nullopt after a failed write that was reported, or an exception. A volume left without
 * pages is no failure: it becomes placeholders, and the path returned is one that split_pdf does
 * not fill itself.
 */
#include "volume_cleave.h"

#include "pdftestkit.h"

#include "childrun.h"
#include "failure.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using volume_cleave::split_pdf;
using Ids = std::vector<int>;
using pdftestkit::readText;

namespace {

class SplitPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(dir.path()).mkdir(QStringLiteral("out"));
        // An empty volume needs these folders in place: with 空文件夹 gone split_pdf throws, as the
        // last test shows.
        for (const char* folder : {"空文件夹", "空txt样式1", "空txt样式2", "空txt样式3", "空txt样式4"})
            QDir(out()).mkdir(QString::fromUtf8(folder));
        pdftestkit::makePdf(src(), 10);
    }
    QString src() const { return dir.filePath(QStringLiteral("src.pdf")); }
    QString out() const { return dir.filePath(QStringLiteral("out")); }
    QString at(const QString& rel) const { return out() + QLatin1Char('/') + rel; }

    QTemporaryDir dir;
    QStringList shown;
    common::TextSink sink = [this](const QString& t) { shown << t; };
    // Lies beside out(), not in it, so listings of the output folder do not contain the log.
    QString log() const { return dir.filePath(QStringLiteral("run.txt")); }
};

TEST_F(SplitPdf, PageRangesAndDroplists)
{
    struct Case {
        int a;
        std::optional<int> b;
        std::vector<int> drop;
        Ids pages;
    };
    // No end and an end of 0 both run to the last page. Dropped pages may come in any order and
    // lie outside the range, as 9 and 1 do for 2 to 5. An end past page 10 is accepted when the
    // droplist removes what does not exist: 7 to 12 less 11, 12 and 8 leaves 7, 9 and 10.
    const Case cases[] = {
        {3, std::nullopt, {}, {3, 4, 5, 6, 7, 8, 9, 10}},
        {8, 0, {}, {8, 9, 10}},
        {2, 5, {3, 9, 1}, {2, 4, 5}},
        {10, 10, {}, {10}},
        {7, 12, {11, 12, 8}, {7, 9, 10}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case needs a fresh name, as a taken one would come back with a repeat mark.
        const QString target = at(QStringLiteral("v%1.pdf").arg(++n));
        const auto result = split_pdf(src(), target, c.a, c.b, c.drop, sink, log());
        ASSERT_EQ(result, target);
        EXPECT_EQ(pdftestkit::pageIds(target), c.pages) << n;
        EXPECT_TRUE(pdftestkit::qpdfCheck(target)) << n;
        EXPECT_EQ(pdftestkit::catalogEntry(target, "/PageLayout"), QStringLiteral("/SinglePage"));
        EXPECT_TRUE(pdftestkit::outlineLines(target).empty());
    }
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(QFile::exists(log()));
}

TEST_F(SplitPdf, ASourceLargerThanTheMemoryLeftIsSplit)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve more address space than the limit leaves";
#endif
    // 96 MB of scans against 48 MiB of address space left: only a source
    // read from its file, page by page, can be split.
    const QString big = dir.filePath(QStringLiteral("scan.pdf"));
    pdftestkit::makeBulkyPdf(big, 24, 4 << 20);
    // Makes sure that the source really is twice the size of what the child may still map.
    ASSERT_GT(QFileInfo(big).size(), 96 << 20);
    const QString target = at(QStringLiteral("卷.pdf"));
    const std::string said = childrun::inChild([&] {
        childrun::limit(RLIMIT_AS, childrun::addressSpace() + (48u << 20));
        // The range 2 to 9 less 3 and 8 leaves six pages of 4 MiB. The written file outlives the
        // child, so the parent can inspect it; only the path travels back as text.
        const auto written = split_pdf(big, target, 2, 9, {3, 8}, sink, log());
        return written ? written->toStdString() : std::string("not written");
    });
    ASSERT_EQ(said, target.toStdString());
    EXPECT_EQ(pdftestkit::pageIds(target), (Ids{2, 4, 5, 6, 7, 9}));
    EXPECT_TRUE(pdftestkit::qpdfCheck(target));
    EXPECT_GT(QFileInfo(target).size(), 6 * (4 << 20));
}

TEST_F(SplitPdf, TakenNamesGetRepeatMarksBeforeTheExtension)
{
    const QString target = at(QStringLiteral("报告.pdf"));
    // Each call takes another page range, so a file overwritten by a later call would show the
    // wrong pages.
    EXPECT_EQ(split_pdf(src(), target, 1, 2, {}, sink, log()), target);
    EXPECT_EQ(split_pdf(src(), target, 3, 4, {}, sink, log()), at(QStringLiteral("报告_重复.pdf")));
    EXPECT_EQ(split_pdf(src(), target, 5, 6, {}, sink, log()), at(QStringLiteral("报告_重复_重复.pdf")));
    EXPECT_EQ(pdftestkit::pageIds(target), (Ids{1, 2}));
    EXPECT_EQ(pdftestkit::pageIds(at(QStringLiteral("报告_重复_重复.pdf"))), (Ids{5, 6}));
}

TEST_F(SplitPdf, ANameAsLongAsTheFileSystemAllowsIsWritten)
{
    // 82 three-byte characters and ".pdf": 250 bytes, within a 255-byte name.
    const QString target = at(QString(82, QChar(0x5377)) + QStringLiteral(".pdf"));
    // Only 5 bytes of room are left, so a temporary name that adds more than that to the target's
    // name could not be created.
    EXPECT_EQ(split_pdf(src(), target, 1, 2, {}, sink, log()), target);
    EXPECT_EQ(pdftestkit::pageIds(target), (Ids{1, 2}));
    EXPECT_TRUE(shown.isEmpty());
    // Hidden files are listed too, so a leftover helper file would be counted.
    EXPECT_EQ(QDir(out()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(SplitPdf, AFolderOfTheNameIsNotMovedPastAndTheWriteFails)
{
    QDir(out()).mkdir(QStringLiteral("x.pdf"));
    const QString target = at(QStringLiteral("x.pdf"));
    // A file of that name would lead to a repeat mark, but a folder does not count as taken: the
    // write is tried and its error goes to the sink.
    EXPECT_EQ(split_pdf(src(), target, 1, 2, {}, sink, log()), std::nullopt);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("[Errno 21] Is a directory: '"))) << shown[0].toStdString();
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_EQ(QDir(out()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(SplitPdf, AWriteIntoAMissingFolderIsLoggedAndReported)
{
    const QString target = at(QStringLiteral("a/b.pdf"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(split_pdf(src(), target, 1, 3, {}, sink, log()), std::nullopt);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("文件名包含特殊符号"), std::string::npos);
    const QString error = QStringLiteral("[Errno 2] No such file or directory: '") + target + QStringLiteral("'");
    // The record names source, target and error, ends in CR LF and must be the whole content of
    // the log.
    EXPECT_EQ(readText(log()), QStringLiteral("文件===========") + src() +
                                   QStringLiteral(" ===========中的，==============[") + target +
                                   QStringLiteral("] 报错======") + error + QStringLiteral("====== \r\n"));
    EXPECT_EQ(shown, QStringList{target + QStringLiteral(",中包含特别符号无法创建文件， 原pdf文件为") + src() +
                                 QStringLiteral("\n")});
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(SplitPdf, AFailedWriteWithoutSinkOrLogIsRaised)
{
    // Reporting needs both a sink and a log path. With either one missing the error is passed on
    // instead of becoming std::nullopt.
    EXPECT_ANY_THROW(split_pdf(src(), at(QStringLiteral("a/b.pdf")), 1, 3, {}, {}, log()));
    EXPECT_ANY_THROW(split_pdf(src(), at(QStringLiteral("a/b.pdf")), 1, 3, {}, sink, QString()));
}

TEST_F(SplitPdf, EmptyVolumeLeavesItsPlaceholders)
{
    struct Case {
        int a;
        std::optional<int> b;
        std::vector<int> drop;
    };
    // A range whose pages are all dropped and a range that ends before it starts are both empty
    // volumes, not errors.
    for (const Case& c : {Case{4, 6, {4, 5, 6}}, Case{6, 5, {}}}) {
        // Without a new output folder the names of the first round would be taken in the second
        // and grow repeat marks.
        QDir(out()).removeRecursively();
        SetUp();
        const QString target = at(QStringLiteral("空卷.pdf"));
        // The returned path is the place for titles that found no page, which split_pdfs_in_tb
        // writes; split_pdf itself leaves the file unmade, as checked below.
        EXPECT_EQ(split_pdf(src(), target, c.a, c.b, c.drop, sink, log()),
                  at(QStringLiteral("空txt样式4/空卷.txt")));
        EXPECT_TRUE(QFileInfo(at(QStringLiteral("空文件夹/空卷"))).isDir());
        EXPECT_EQ(readText(at(QStringLiteral("空txt样式1/空卷.txt"))), QString());
        EXPECT_EQ(readText(at(QStringLiteral("空txt样式2/空卷.txt"))), QStringLiteral("空卷\r\n"));
        EXPECT_EQ(readText(at(QStringLiteral("空txt样式3/空卷.txt"))), QStringLiteral("参见不适用"));
        EXPECT_FALSE(QFile::exists(at(QStringLiteral("空txt样式4/空卷.txt"))));
        EXPECT_FALSE(QFile::exists(target));
    }
}

TEST_F(SplitPdf, EmptyVolumeNamesGrowWhereTheyAreTaken)
{
    // The name is carried from folder to folder. v is taken in 空文件夹, so v_重复 is made there;
    // 空txt样式1 uses that name as it is and its old file ends up empty; 空txt样式2 finds it taken and
    // grows it once more, and the last two folders keep the longer name.
    QDir(out()).mkpath(QStringLiteral("空文件夹/v"));
    common::writeText(at(QStringLiteral("空txt样式1/v_重复.txt")), QStringLiteral("old"));
    common::writeText(at(QStringLiteral("空txt样式2/v_重复.txt")), QStringLiteral("old"));
    const auto result = split_pdf(src(), at(QStringLiteral("v.pdf")), 1, 1, {1}, sink, log());
    EXPECT_EQ(result, at(QStringLiteral("空txt样式4/v_重复_重复.txt")));
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("空文件夹/v_重复"))).isDir());
    EXPECT_EQ(readText(at(QStringLiteral("空txt样式1/v_重复.txt"))), QString());
    EXPECT_EQ(readText(at(QStringLiteral("空txt样式2/v_重复_重复.txt"))), QStringLiteral("v\r\n"));
    EXPECT_EQ(readText(at(QStringLiteral("空txt样式3/v_重复_重复.txt"))), QStringLiteral("参见不适用"));
}

TEST_F(SplitPdf, NotAPdfTargetWritesNothing)
{
    testing::internal::CaptureStdout();
    const QString target = at(QStringLiteral("v.PDF"));
    // The suffix test is case-sensitive, so .PDF is no pdf target. The path is still returned,
    // though no file stands behind it.
    EXPECT_EQ(split_pdf(src(), target, 1, 2, {}, sink, log()), target);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("新文件路径不是pdf文件"), std::string::npos);
    EXPECT_EQ(QDir(out()).entryList(QDir::Files), QStringList());
    // The page range is still checked.
    EXPECT_THROW(split_pdf(src(), target, 9, 11, {}, sink, log()), common::Failure);
}

TEST_F(SplitPdf, FailuresRaisedWithNothingReported)
{
    // Page 11 does not exist and no droplist removes it, unlike in the 7 to 12 case above. Pages
    // count from 1, so a start of 0 is refused too.
    EXPECT_THROW(split_pdf(src(), at(QStringLiteral("v.pdf")), 9, 11, {}, sink, log()), common::Failure);
    EXPECT_THROW(split_pdf(src(), at(QStringLiteral("v.pdf")), 0, 3, {}, sink, log()), common::Failure);
    try {
        split_pdf(dir.filePath(QStringLiteral("none.pdf")), at(QStringLiteral("v.pdf")), 1, 3, {}, sink, log());
        ADD_FAILURE();
    } catch (const common::Failure& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("[Errno 2] No such file or directory: '")));
    }
    QDir(at(QStringLiteral("空文件夹"))).removeRecursively();
    EXPECT_THROW(split_pdf(src(), at(QStringLiteral("v.pdf")), 1, 1, {1}, sink, log()), common::Failure);
    // Bad input reaches the caller as an exception alone; unlike a failed write it goes to neither
    // sink nor log.
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(QFile::exists(log()));
    EXPECT_EQ(QDir(out()).entryList(QDir::Files), QStringList());
}

}  // namespace
