/*
 * Draws the sheets that the recognition tests read: black text on a tinted page, optionally turned
 * or made grainy, then saved as JPEG. Each step returns a new image and leaves its input as it
 * was, so the steps can be chained.
 */
#include "separator_picture.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>

namespace testpictures {

// Sized in pixels, not points, so the text does not depend on the screen's resolution.
static QFont cjkFont(int pixelSize) {
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(pixelSize);
    return f;
}

QImage separatorSheet(const QColor& tint, const std::vector<TextAt>& texts) {
    QImage image(893, 1263, QImage::Format_RGB32);
    image.fill(tint);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    for (const TextAt& t : texts) {
        p.setFont(cjkFont(t.pixelSize));
        p.drawText(t.where, t.text);
    }
    return image;
}

QImage separatorSheet(const QColor& tint, const QString& heading, int pixelSize) {
    const int size = pixelSize;
    // Measured with the font that draws it. A heading 300 pixels wide starts at x = (893 - 300) /
    // 2 = 296.
    const int width = QFontMetrics(cjkFont(size)).horizontalAdvance(heading);
    return separatorSheet(tint, {TextAt{heading, QPoint((893 - width) / 2, 360), size}});
}

QImage withGrain(const QImage& image, double spread, unsigned seed) {
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    std::mt19937 rng(seed);
    std::normal_distribution<double> grain(0, spread);
    // Rounded, then held to a channel's range: 250 moved by 9.6 becomes 260 and is stored as 255.
    const auto moved = [&](int v) { return std::clamp(int(std::lround(v + grain(rng))), 0, 255); };
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = qRgb(moved(qRed(row[x])), moved(qGreen(row[x])), moved(qBlue(row[x])));
    }
    return out;
}

QImage skewed(const QImage& image, double degrees, const QColor& fill) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(fill);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The painter applies these last to first: the centre moves to the origin, the picture turns,
    // and the centre moves back.
    p.translate(image.width() / 2.0, image.height() / 2.0);
    p.rotate(degrees);
    p.translate(-image.width() / 2.0, -image.height() / 2.0);
    p.drawImage(0, 0, image);
    return out;
}

bool saveJpeg(const QImage& image, const QString& path) { return image.save(path, "JPG", 95); }

void ensureGuiApp() {
    if (QGuiApplication::instance())
        return;
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "folvane";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

}  // namespace testpictures
