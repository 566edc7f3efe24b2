// The scan-like fixture is a sound PDF with one picture a page.
#include "pdftestkit.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "workbook.h"

#include <gtest/gtest.h>

TEST(MakeScanPdf, WritesASoundPdfOfJpegPages) {
    int argc = 1;
    char arg0[] = "pdftestkit_test";
    char* argv[] = {arg0, nullptr};
    // argc and argv must outlive the application object, which goes on referring to them.
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    // The space and the non-ASCII letters check that the path reaches both the writer and the qpdf
    // program intact.
    const QString path = dir.filePath(QStringLiteral("扫描 件.pdf"));
    // Three pages from two pictures, so the third page reuses the first picture.
    pdftestkit::makeScanPdf(path, 3, 2);
    EXPECT_TRUE(pdftestkit::qpdfCheck(path));
    EXPECT_EQ(pdftestkit::run(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path}).out.trimmed(),
              QStringLiteral("3"));
    // Each page carries its own copy of a picture of some 100 KB or more.
    EXPECT_GT(QFileInfo(path).size(), 3 * 50 * 1024);
}

TEST(MakeVolumeWorkbook, ThreeRowsAVolumeAcrossTheSources) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("表.xlsx"));
    // 20 pages in volumes of 10 make two volumes a source; two sources with three rows a volume
    // give the 12 rows expected below.
    pdftestkit::makeVolumeWorkbook(path, {QStringLiteral("a"), QStringLiteral("b")}, 20, 10);
    const auto t = workbook::readTextTable(path);
    EXPECT_EQ(t.headings, pdftestkit::controlHeadings());
    ASSERT_EQ(t.rows.size(), 12u);
    EXPECT_EQ(t.rows[0][0], QStringLiteral("a"));
    EXPECT_EQ(t.rows[0][2], QStringLiteral("0001"));
    EXPECT_EQ(t.rows[0][21], QString::fromUtf8("第1章  卷1"));
    // Row 4 is the second row of volume 2, which starts at page 11: 11 + 3 = 14.
    EXPECT_EQ(t.rows[4][2], QStringLiteral("0014"));
    EXPECT_EQ(t.rows[4][17], QStringLiteral("2-1"));
    EXPECT_EQ(t.rows[6][0], QStringLiteral("b"));
    // Row 11 is the last row of volume 4: 11 + 6 = 17 in source b.
    EXPECT_EQ(t.rows[11][2], QStringLiteral("0017"));
    EXPECT_TRUE(t.rows[11][21].isEmpty());
}
