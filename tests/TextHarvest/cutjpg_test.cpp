// Picture shrinking: the factor's rounding, the integer sides, and what a
// failure leaves on disk.
#include "cutjpg.h"

#include "fswalk.h"
#include "pdftask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using TextHarvest::cut_jpg;
using TextHarvest::shrinkHundredths;
using TextHarvest::shrunkSide;

// Checks the arithmetic of picture shrinking on its own, then cut_jpg on real files.
// shrinkHundredths turns a root, such as 1.5 for a file 2.25 times the threshold, into a factor in
// hundredths, and shrunkSide divides a side by it. cut_jpg re-encodes the picture as JPEG in place
// and makes it smaller while it is over the threshold, using a ".shrinking" file beside it. The
// failure cases check that the picture's own name keeps a whole file.
TEST(ShrinkFactor, HalfEvenHundredthsOfTheExactValuePlusOne) {
    struct Case {
        double root;
        // The added hundredth keeps the factor above 1: 1.0001 rounds to 100 and gives 101, so a
        // picture barely over the threshold still gets smaller.
        int hundredths;
    } cases[] = {
        {1.5, 151},     // 2 250 000 bytes over 1 000 000
        {1.125, 113},   // exactly halfway: to the even 1.12
        {1.375, 139},   // exactly halfway: to the even 1.38
        {1.005, 101},   // the double lies just below 1.005: 1.00
        {1.385, 140},   // the double lies just above 1.385: 1.39
        {1.0001, 101},
        {1.015, 102},   // also just below: 1.01
        {2.0, 201},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shrinkHundredths(c.root), c.hundredths) << c.root;
}

TEST(ShrinkFactor, SidesAreExactIntegerDivisions) {
    struct Case {
        // The result is side * 100 / hundredths in integers, cut off: 620 * 100 / 151 gives 410.
        // In floating point 33 / 1.1 falls just below 30 and would be cut to 29. A side of 1
        // becomes 0, which no picture can have.
        int side, hundredths, expect;
    } cases[] = {{33, 110, 30}, {109, 109, 100}, {620, 151, 410}, {877, 151, 580}, {100, 101, 99}, {1, 101, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(shrunkSide(c.side, c.hundredths), c.expect) << c.side << "/" << c.hundredths;
}

namespace {
QImage noise(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    // Random pixels compress badly, which keeps the files large; the fixed seed gives the same
    // noise on each run.
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(rng() % 256, rng() % 256, rng() % 256));
    return img;
}
QByteArray readAll(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(CutJpg, ShrinksUnderTheThresholdAsJpegInPlace) {
    QTemporaryDir dir;
    // A PNG under a ".jpg" name and a Chinese path.
    QDir().mkpath(dir.filePath("底稿图片"));
    const QString p = dir.filePath("底稿图片/隔页0001.jpg");
    ASSERT_TRUE(noise(300, 200).save(p, "PNG"));
    const double threshold = 20000;
    // Without this the test could pass with no shrinking at all.
    ASSERT_GT(QFileInfo(p).size(), threshold);
    cut_jpg(p, threshold);
    EXPECT_LE(QFileInfo(p).size(), threshold);
    QImageReader reader(p);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QSize now = reader.size();
    EXPECT_LT(now.width(), 300);
    // Each side is cut to a whole number separately, so the ratio 300 / 200 = 1.5 is kept only
    // roughly.
    EXPECT_NEAR(double(now.width()) / now.height(), 1.5, 0.05);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("底稿图片/隔页0001.shrinking")));
}

TEST(CutJpg, AtOrBelowTheThresholdItIsReencodedOnly) {
    QTemporaryDir dir;
    const QString p = dir.filePath("0001.jpg");
    ASSERT_TRUE(noise(40, 30).save(p, "PNG"));
    // The threshold is far above the file's size, so the sides stay while the PNG still becomes a
    // JPEG.
    cut_jpg(p, 1e9);
    QImageReader reader(p);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(40, 30));
}

TEST(CutJpg, FailuresLeaveTheLastWholePicture) {
    QTemporaryDir dir;
    // Undecodable: unchanged.
    const QString bad = dir.filePath("0001.jpg");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no picture here");
    }
    EXPECT_ANY_THROW(cut_jpg(bad, 1));
    EXPECT_EQ(readAll(bad), QByteArray("no picture here"));
    // A 1-pixel side cannot shrink: the failure keeps a whole JPEG.
    const QString thin = dir.filePath("0002.jpg");
    ASSERT_TRUE(noise(200, 1).save(thin, "PNG"));
    // Ten bytes is less than any JPEG needs, so shrinking goes on until the side of 1 would become
    // 0.
    EXPECT_ANY_THROW(cut_jpg(thin, 10));
    EXPECT_FALSE(QImage(thin).isNull());
    // A write that cannot be made keeps the picture as it was.
    const QString kept = dir.filePath("0003.jpg");
    ASSERT_TRUE(noise(50, 50).save(kept, "PNG"));
    const QByteArray before = readAll(kept);
    // A folder at the temporary's path blocks the write; the picture stays byte for byte the same
    // because new data goes to the temporary first.
    ASSERT_TRUE(QDir().mkdir(dir.filePath("0003.shrinking")));
    EXPECT_ANY_THROW(cut_jpg(kept, 10));
    EXPECT_EQ(readAll(kept), before);
}

TEST(CutJpg, AStrandedTemporaryIsNoPictureAndKeepsTheResumePoint) {
    EXPECT_EQ(TextHarvest::shrinkTempPath("/a/b/0007.jpg"), "/a/b/0007.shrinking");
    // Everything after the page number is replaced, not just the last suffix.
    EXPECT_EQ(TextHarvest::shrinkTempPath("/a/b/0006.jpg.bak"), "/a/b/0006.shrinking");
    // Two finished pictures and a stranded temporary give 3, so page 3 is made again.
    EXPECT_EQ(sheetsift::resumePoint({"0001.jpg", "0002.jpg", "0003.shrinking"}), 3);
    const QString temp = QStringLiteral("0003.shrinking");
    // Code that picks files by finding ".jpg" or ".json" in the name passes over the temporary.
    EXPECT_FALSE(temp.contains(".jpg"));
    EXPECT_FALSE(temp.contains(".json"));
}
