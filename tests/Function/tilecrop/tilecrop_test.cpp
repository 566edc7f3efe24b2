/*
 * Tests the preview that gridPreview draws: the source cut into ten by ten cells, kept apart by
 * nine black one-pixel lines each way, on a canvas 9 pixels wider and higher. coordinateImage
 * gives each pixel a colour made from its position, so checkGrid can tell which source pixel
 * landed where. ImageGrid, the same step from file to file, is compared with gridPreview and must
 * leave an existing target as it was when it fails. The last test starves a child process of
 * address space, with Untouched supplying huge sources, so that failed allocations surface as
 * common::Failure.
 */
#include "tilecrop.h"

#include "childrun.h"
#include "failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

#include <string>
#include <sys/mman.h>

using tilecrop::gridPreview;

// A source whose every pixel tells its own coordinates.
static QImage coordinateImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    // Red holds x and green holds y in eight bits each, so colours are unique only up to 256
    // pixels a side; the largest source here is 105 by 153.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x, y, 200));
    return img;
}

// ASSERT_* needs a void function and leaves only this one, so a later checkGrid call in the same
// test still runs.
static void checkGrid(int W, int H, const std::set<int>& vlines, const std::set<int>& hlines) {
    const QImage out = gridPreview(coordinateImage(W, H));
    ASSERT_EQ(out.size(), QSize(W + 9, H + 9));
    ASSERT_EQ(out.format(), QImage::Format_RGB888);
    // Integer division gives 0 below ten pixels; no x or y then passes the cell test, and the
    // divisors pw + 1 and ph + 1 are still 1.
    const int pw = W / 10, ph = H / 10;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            if (vlines.count(x) || hlines.count(y)) {
                ASSERT_EQ(p, qRgb(0, 0, 0)) << x << "," << y;
                continue;
            }
            // A cell and the line after it take pw + 1 columns. With pw = 10, x = 23 gives i = 2
            // and offset 1, so source column 21. At W = 105, column 109 gives i = 9 with offset 10
            // and column 110 gives i = 10; both are past the last cell, so both conditions below
            // are needed.
            const int i = x / (pw + 1), j = y / (ph + 1);
            if (i < 10 && j < 10 && x - i * (pw + 1) < pw && y - j * (ph + 1) < ph) {
                const int sx = i * pw + (x - i * (pw + 1)), sy = j * ph + (y - j * (ph + 1));
                ASSERT_EQ(p, qRgb(sx, sy, 200)) << x << "," << y;
            } else {
                ASSERT_EQ(p, qRgb(255, 255, 255)) << x << "," << y;  // the uncovered strips
            }
        }
}

TEST(GridPreview, CellsAndLines) {
    checkGrid(100, 150, {10, 21, 32, 43, 54, 65, 76, 87, 98}, {15, 31, 47, 63, 79, 95, 111, 127, 143});
    // The lines stay where they are for 100 by 150; the rest becomes 5 white columns on the right
    // and 3 white rows at the bottom.
    checkGrid(105, 153, {10, 21, 32, 43, 54, 65, 76, 87, 98}, {15, 31, 47, 63, 79, 95, 111, 127, 143});
    // Narrower than ten pixels: empty cells, the lines side by side.
    checkGrid(7, 30, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {3, 7, 11, 15, 19, 23, 27, 31, 35});
    checkGrid(3, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8});
}

TEST(GridPreview, GreyAndPaletteBecomeRgb) {
    QImage grey(40, 40, QImage::Format_Grayscale8);
    grey.fill(128);
    EXPECT_EQ(gridPreview(grey).pixel(0, 0), qRgb(128, 128, 128));
    QImage indexed(40, 40, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30)});
    indexed.fill(0);
    const QImage out = gridPreview(indexed);
    EXPECT_EQ(out.format(), QImage::Format_RGB888);
    // Cells are 4 pixels wide and the first line sits at 4, so (5, 5) is the first pixel of the
    // second cell both ways.
    EXPECT_EQ(out.pixel(5, 5), qRgb(10, 20, 30));
}

TEST(GridPreview, FilesInAndOut) {
    QTemporaryDir dir;
    const QString src = QDir(dir.path()).filePath("0003.png"), dst = QDir(dir.path()).filePath("prev.png");
    ASSERT_TRUE(coordinateImage(50, 60).save(src));
    tilecrop::ImageGrid(src, dst);
    // PNG is lossless, so pixels can be compared once converted, as the loader may pick another
    // format. JPEG is lossy, so only its size is checked.
    EXPECT_EQ(QImage(dst).convertToFormat(QImage::Format_RGB888), gridPreview(coordinateImage(50, 60)));
    tilecrop::ImageGrid(src, QDir(dir.path()).filePath("prev.jpg"));
    EXPECT_EQ(QImage(QDir(dir.path()).filePath("prev.jpg")).size(), QSize(59, 69));
    EXPECT_THROW(tilecrop::ImageGrid(QDir(dir.path()).filePath("none.jpg"), dst), common::Failure);
    EXPECT_THROW(tilecrop::ImageGrid(src, QDir(dir.path()).filePath("no/such/p.png")), common::Failure);
}

// The marker keeps a file that is gone or unreadable apart from one that was emptied.
static QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(GridPreview, AFailedSaveLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString src = QDir(dir.path()).filePath("0003.png");
    ASSERT_TRUE(coordinateImage(50, 60).save(src));
    for (const char* name : {"prev.xyz", "prev", "prev."}) {
        const QString dst = QDir(dir.path()).filePath(name);
        QFile old(dst);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the user's own file");
        old.close();
        try {
            tilecrop::ImageGrid(src, dst);
            ADD_FAILURE() << name << ": no picture writer, yet no failure";
        } catch (const common::Failure& f) {
            EXPECT_TRUE(f.text().contains(dst)) << f.text().toStdString();
        }
        // Comparing the bytes catches a target that was truncated before the save failed.
        EXPECT_EQ(fileBytes(dst), QByteArray("the user's own file")) << name;
    }
    // No file is made where none was.
    EXPECT_THROW(tilecrop::ImageGrid(src, QDir(dir.path()).filePath("new.xyz")), common::Failure);
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("new.xyz")));
}

// Memory reserved but never touched: the pixels of pictures too large to
// keep, at no cost.
class Untouched {
public:
    explicit Untouched(size_t size) : size_(size) {
        data_ = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    }
    ~Untouched() {
        if (data_ != MAP_FAILED)
            munmap(data_, size_);
    }
    const uchar* data() const { return data_ == MAP_FAILED ? nullptr : static_cast<const uchar*>(data_); }

private:
    size_t size_;
    void* data_;
};

// What gridPreview does with `source` in a child process whose address
// space may grow by 64 MiB only: "failure", "picture WxH" or how it ended.
static std::string previewWithLittleMemory(const QImage& source) {
    // The limit is set inside the child, so the test process is not restricted. The source is
    // already mapped when the address space is measured, so only what gridPreview adds counts
    // against the 64 MiB.
    return childrun::inChild([&] {
        childrun::limit(RLIMIT_AS, childrun::addressSpace() + (64u << 20));
        try {
            const QImage out = gridPreview(source);
            return "picture " + std::to_string(out.width()) + "x" + std::to_string(out.height());
        } catch (const common::Failure&) {
            // Spelled as std::string because both returns of the lambda must deduce the same type.
            return std::string("failure");
        }
    });
}

TEST(GridPreview, AllocationsThatFailFailClearly) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve more address space than the limit leaves";
#endif
    // A bilevel scan whose RGB form needs 600 MB: the conversion fails.
    const int w = 20000, h = 10000;
    // One bit a pixel makes 2500 bytes a row, 25 MB in all. QImage wraps this buffer without
    // copying it, so bits must outlive the image.
    Untouched bits(size_t(w / 8) * h);
    ASSERT_NE(bits.data(), nullptr);
    EXPECT_EQ(previewWithLittleMemory(QImage(bits.data(), w, h, w / 8, QImage::Format_Mono)), "failure");

    // An RGB picture needs no conversion; its 300 MB canvas fails.
    Untouched rgb(size_t(w / 2) * 3 * h);
    ASSERT_NE(rgb.data(), nullptr);
    EXPECT_EQ(previewWithLittleMemory(QImage(rgb.data(), w / 2, h, w / 2 * 3, QImage::Format_RGB888)), "failure");

    // With the memory it needs the same child makes the picture.
    EXPECT_EQ(previewWithLittleMemory(coordinateImage(50, 60)), "picture 59x69");
}
