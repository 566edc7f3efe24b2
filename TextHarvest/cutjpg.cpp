/*
 * Brings a picture file under a byte limit by rewriting it on disk and measuring the result.
 * cut_jpg() drives the loop: decode, divide both sides by a factor taken from the current size,
 * encode, replace, measure again. The factor is a square root because file size roughly follows
 * the pixel count. The module's threshold is separate state, shared between threads; cut_jpg()
 * takes its limit as an argument.
 */
#include "cutjpg.h"

#include "failure.h"
#include "fswalk.h"
#include "osfile.h"
#include "settings.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace TextHarvest {

namespace {

cv::Mat decodePicture(const QString& path) {
    const QByteArray bytes = common::readFileBytes(path);
    cv::Mat picture;
    if (!bytes.isEmpty()) {
        // The matrix borrows the bytes without a copy, so they must outlive the decoding; imdecode
        // just reads them, which is why the const_cast does no harm.
        const cv::Mat raw(1, bytes.size(), CV_8U, const_cast<char*>(bytes.constData()));
        picture = cv::imdecode(raw, cv::IMREAD_COLOR);
    }
    if (picture.empty())
        FOLVANE_FAIL(QStringLiteral("图片无法解码: ") + path);
    return picture;
}

// Encodes as JPEG (OpenCV's default quality 95) and replaces the file.
void writePicture(const QString& path, const cv::Mat& picture) {
    std::vector<uchar> encoded;
    if (!cv::imencode(".jpg", picture, encoded) || encoded.empty())
        FOLVANE_FAIL(QStringLiteral("图片无法编码: ") + path);
    const QString temp = shrinkTempPath(path);
    const int fd = common::openFile(temp, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        FOLVANE_FAIL(common::osErrorText(errno, temp));
    int err = common::writeAll(fd, reinterpret_cast<const char*>(encoded.data()), qint64(encoded.size()));
    // close() can report a write error that the writes did not, so it counts too; the first error
    // is the one kept.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && !common::replaceFile(temp, path))
        err = errno;
    if (err != 0) {
        common::removeFile(temp);
        FOLVANE_FAIL(common::osErrorText(err, path));
    }
}

double fileSize(const QString& path) {
    return double(std::filesystem::file_size(common::fsPath(path)));
}

}  // namespace

// Root 1.41421 gives the text "1.41", the digits 141 and the result 142. With the added hundredth
// a root of at least 1 gives 101 or more, so a side above 0 shrinks in each pass.
int shrinkHundredths(double root) {
    // to_chars rounds the double's exact decimal value, ties to even.
    char text[64];
    const auto made = std::to_chars(text, text + sizeof text, root, std::chars_format::fixed, 2);
    if (made.ec != std::errc())
        FOLVANE_FAIL(QStringLiteral("缩放比例无法计算"));
    long long hundredths = 0;
    for (const char* c = text; c != made.ptr; ++c)
        if (*c >= '0' && *c <= '9')
            hundredths = hundredths * 10 + (*c - '0');
    return int(hundredths + 1);
}

// 1000 pixels at 142 give 100000 / 142 = 704; the 64-bit product keeps large sides from
// overflowing.
int shrunkSide(int pixels, int hundredths) { return int((100LL * pixels) / hundredths); }

QString shrinkTempPath(const QString& pic_path) {
    // With no separator both searches give -1 and cut is 0. Dots in folder names do not count:
    // "a.b/c.d.jpg" becomes "a.b/c.shrinking".
    const int cut = std::max(pic_path.lastIndexOf(QLatin1Char('/')), pic_path.lastIndexOf(QLatin1Char('\\'))) + 1;
    const QString name = pic_path.mid(cut);
    const int dot = name.indexOf(QLatin1Char('.'));
    return pic_path.left(cut) + (dot < 0 ? name : name.left(dot)) + QStringLiteral(".shrinking");
}

void cut_jpg(const QString& pic_path, double threshold) {
    // This rewrite happens even for a small file, so the size compared is that of the re-encoded
    // JPEG.
    writePicture(pic_path, decodePicture(pic_path));
    double size_pic = fileSize(pic_path);
    while (size_pic > threshold) {
        const int k = shrinkHundredths(std::pow(size_pic / threshold, 0.5));
        const cv::Mat picture = decodePicture(pic_path);
        const int width = shrunkSide(picture.cols, k);
        const int height = shrunkSide(picture.rows, k);
        if (width == 0 || height == 0)
            FOLVANE_FAIL(QStringLiteral("图片缩小后边长为0像素: ") + pic_path);
        cv::Mat smaller;
        cv::resize(picture, smaller, cv::Size(width, height));
        writePicture(pic_path, smaller);
        size_pic = fileSize(pic_path);
    }
}

namespace {
std::atomic<double> thresholdValue{0};
std::once_flag thresholdRead;
}  // namespace

double picSizeThreshold() {
    std::call_once(thresholdRead, [] {
        double unset = 0;
        thresholdValue.compare_exchange_strong(unset, settings::OCR_PIC_SIZE_THRESHOLD());
    });
    return thresholdValue.load();
}

void setPicSizeThreshold(double bytes) {
    // Uses up the flag, so that a later picSizeThreshold() does not read the setting over this
    // value.
    std::call_once(thresholdRead, [] {});
    thresholdValue.store(bytes);
}

}  // namespace TextHarvest
