#include "tilecrop.h"

#include "failure.h"

#include <QImageReader>

#include <algorithm>
#include <cstring>

namespace tilecrop {

QImage gridPreview(const QImage& source) {
    const QImage src = source.convertToFormat(QImage::Format_RGB888);
    const int W = src.width(), H = src.height();
    const int pw = W / 10, ph = H / 10;
    QImage canvas(W + 9, H + 9, QImage::Format_RGB888);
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
    if (!gridPreview(source).save(savePath, nullptr, 95))
        FOLVANE_FAIL(QStringLiteral("cannot write the preview '%1'").arg(savePath));
}

}  // namespace tilecrop
