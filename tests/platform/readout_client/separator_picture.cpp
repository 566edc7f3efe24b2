#include "separator_picture.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

namespace testpictures {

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

QImage separatorSheet(const QColor& tint, const QString& heading) {
    const int size = 56;
    const int width = QFontMetrics(cjkFont(size)).horizontalAdvance(heading);
    return separatorSheet(tint, {TextAt{heading, QPoint((893 - width) / 2, 360), size}});
}

bool saveJpeg(const QImage& image, const QString& path) { return image.save(path, "JPG", 95); }

void ensureGuiApp() {
    if (QGuiApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "folvane";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

}  // namespace testpictures
