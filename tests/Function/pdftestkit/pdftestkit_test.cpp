// The scan-like fixture is a sound PDF with one picture a page.
#include "pdftestkit.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(MakeScanPdf, WritesASoundPdfOfJpegPages) {
    int argc = 1;
    char arg0[] = "pdftestkit_test";
    char* argv[] = {arg0, nullptr};
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("扫描 件.pdf"));
    pdftestkit::makeScanPdf(path, 3, 2);
    EXPECT_TRUE(pdftestkit::qpdfCheck(path));
    EXPECT_EQ(pdftestkit::run(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path}).out.trimmed(),
              QStringLiteral("3"));
    // Each page carries its own copy of a picture of some 100 KB or more.
    EXPECT_GT(QFileInfo(path).size(), 3 * 50 * 1024);
}
