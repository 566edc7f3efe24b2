#include "tilecrop.h"

#include "failure.h"
#include "osfile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tilecrop {

namespace {

// A picture Qt could not allocate is a null image; drawing on it would
// write through a null buffer.
void checkAllocated(const QImage& image, int width, int height) {
    if (image.isNull())
        FOLVANE_FAIL(QStringLiteral("cannot make the %1x%2 grid preview: out of memory").arg(width).arg(height));
}

}  // namespace

QImage gridPreview(const QImage& source) {
    const QImage src = source.convertToFormat(QImage::Format_RGB888);
    if (!source.isNull())
        checkAllocated(src, source.width(), source.height());
    const int W = src.width(), H = src.height();
    const int pw = W / 10, ph = H / 10;
    QImage canvas(W + 9, H + 9, QImage::Format_RGB888);
    checkAllocated(canvas, W + 9, H + 9);
    canvas.fill(Qt::white);

    const int bytes = 3;
    // Cells are copied byte for byte: no scaling, no smoothing.
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            for (int y = 0; y < ph; ++y)
                std::memcpy(canvas.scanLine(j * (ph + 1) + y) + i * (pw + 1) * bytes,
                            src.constScanLine(j * ph + y) + i * pw * bytes, size_t(pw) * bytes);
    // Lines run through the whole canvas; no cell covers them.
    for (int i = 0; i < 9; ++i) {
        const int x = (i + 1) * (pw + 1) - 1;
        for (int y = 0; y < canvas.height(); ++y)
            std::fill_n(canvas.scanLine(y) + x * bytes, bytes, uchar(0));
    }
    for (int j = 0; j < 9; ++j) {
        const int y = (j + 1) * (ph + 1) - 1;
        std::fill_n(canvas.scanLine(y), canvas.width() * bytes, uchar(0));
    }
    return canvas;
}

void ImageGrid(const QString& filepath, const QString& savePath) {
    QImageReader reader(filepath);
    QImage source = reader.read();
    if (source.isNull())
        FOLVANE_FAIL(QStringLiteral("cannot identify image file '%1': %2").arg(filepath, reader.errorString()));
    const QImage preview = gridPreview(source);

    // The picture is made in memory first: a path without a picture writer,
    // or a failed encoding, leaves a file already there as it was.
    const QByteArray format = QFileInfo(savePath).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        FOLVANE_FAIL(QStringLiteral("cannot write the preview '%1': unknown file extension").arg(savePath));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    if (!writer.write(preview))
        FOLVANE_FAIL(QStringLiteral("cannot write the preview '%1': %2").arg(savePath, writer.errorString()));

    const int fd = common::openFile(savePath, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        FOLVANE_FAIL(common::osErrorText(errno, savePath));
    const int err = common::writeAll(fd, encoded.constData(), encoded.size());
    if (::close(fd) != 0 && !err)
        FOLVANE_FAIL(common::osErrorText(errno, savePath));
    if (err)
        FOLVANE_FAIL(common::osErrorText(err, savePath));
}

}  // namespace tilecrop
