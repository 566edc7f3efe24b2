/*
 * Exercises split_pdf against a six-page source built afresh in a temporary folder for each test.
 * The tests pass a page range and sometimes pages to leave out, then compare the returned path
 * with what lies on disk: a volume with its page ids, or a folder and a text file when no page
 * remains. Names taken by earlier calls decide later results, so the order of calls within a test
 * matters.
 */
#include "volume_cleave_bare.h"

#include "pdftestkit.h"

#include "failure.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using volume_cleave_bare::split_pdf;
using Ids = std::vector<int>;
using pdftestkit::readText;

namespace {

class BareSplitPdf : public ::testing::Test {
protected:
    void SetUp() override { pdftestkit::makePdf(src(), 6); }
    QString src() const { return dir.filePath(QStringLiteral("src.pdf")); }
    QString at(const QString& rel) const { return dir.filePath(rel); }
    QTemporaryDir dir;
};

TEST_F(BareSplitPdf, RangesAndTakenNames)
{
    EXPECT_EQ(split_pdf(src(), at(QStringLiteral("v.pdf")), 3, 3), at(QStringLiteral("v.pdf")));
    // No last page means through to the end, and page 4 is left out, so 2, 3, 5 and 6 remain. The
    // name v.pdf is taken by now, hence the mark.
    EXPECT_EQ(split_pdf(src(), at(QStringLiteral("v.pdf")), 2, std::nullopt, {4}),
              at(QStringLiteral("v_重复.pdf")));
    // A last page of 0 also runs to the end, giving 5 and 6.
    EXPECT_EQ(split_pdf(src(), at(QStringLiteral("v.pdf")), 5, 0), at(QStringLiteral("v_重复_重复.pdf")));
    EXPECT_EQ(pdftestkit::pageIds(at(QStringLiteral("v.pdf"))), (Ids{3}));
    EXPECT_EQ(pdftestkit::pageIds(at(QStringLiteral("v_重复.pdf"))), (Ids{2, 3, 5, 6}));
    EXPECT_EQ(pdftestkit::pageIds(at(QStringLiteral("v_重复_重复.pdf"))), (Ids{5, 6}));
    EXPECT_TRUE(pdftestkit::qpdfCheck(at(QStringLiteral("v_重复.pdf"))));
}

TEST_F(BareSplitPdf, EmptyVolumeLeavesAFolderAndATextFileBesideTheVolumes)
{
    EXPECT_EQ(split_pdf(src(), at(QStringLiteral("空.pdf")), 4, 3), at(QStringLiteral("空.txt")));
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("空"))).isDir());
    EXPECT_EQ(readText(at(QStringLiteral("空.txt"))), QStringLiteral("空\r\n"));

    // The folder is taken now: both get the mark.
    EXPECT_EQ(split_pdf(src(), at(QStringLiteral("空.pdf")), 2, 2, {2}), at(QStringLiteral("空_重复.txt")));
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("空_重复"))).isDir());
    EXPECT_EQ(readText(at(QStringLiteral("空_重复.txt"))), QStringLiteral("空\r\n"));

    // The folder is free but the text file is taken.
    common::writeText(at(QStringLiteral("w.txt")), QStringLiteral("x"));
    EXPECT_EQ(split_pdf(src(), at(QStringLiteral("w.pdf")), 1, 1, {1}), at(QStringLiteral("w_重复.txt")));
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("w"))).isDir());
    EXPECT_EQ(readText(at(QStringLiteral("w_重复.txt"))), QStringLiteral("w\r\n"));
}

TEST_F(BareSplitPdf, FailuresReachTheCaller)
{
    try {
        split_pdf(src(), at(QStringLiteral("no/v.pdf")), 1, 2);
        ADD_FAILURE();
    } catch (const common::Failure& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("No such file or directory:")));
    }
    EXPECT_THROW(split_pdf(src(), at(QStringLiteral("v.pdf")), 5, 7), common::Failure);
    common::writeText(at(QStringLiteral("f")), QString());
    // Leaving out page 1 empties the volume, and the plain file f holds the name its folder would
    // need.
    EXPECT_THROW(split_pdf(src(), at(QStringLiteral("f.pdf")), 1, 1, {1}), common::Failure);
    EXPECT_EQ(split_pdf(src(), at(QStringLiteral("v.PDF")), 1, 2), at(QStringLiteral("v.PDF")));
    // The listing shows that the failed calls left no file here, and that v.PDF is returned
    // without a regular file of that name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"f", "src.pdf"}));
}

}  // namespace
