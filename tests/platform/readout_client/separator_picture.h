#pragma once
// Separator pictures for tests and the bench: a zoom-1.5 rendering of an A4
// sheet (893 x 1263 pixels) on a pale tint, with text drawn by Qt in a CJK
// font. Needs a QGuiApplication (fonts).
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

namespace testpictures {

struct TextAt {
    QString text;
    QPoint where;      // baseline start, in pixels
    int pixelSize = 56;
};

QImage separatorSheet(const QColor& tint, const std::vector<TextAt>& texts);
// The usual sheet: the heading centred in the upper third.
QImage separatorSheet(const QColor& tint, const QString& heading, int pixelSize = 56);
// The picture with a scanner's grain: every channel of every pixel moved by
// a normal deviate of this spread (the same seed, the same grain).
QImage withGrain(const QImage& image, double spread, unsigned seed = 1);
// The picture turned by this many degrees (clockwise) about its centre, on
// the fill colour, as a sheet fed a little askew.
QImage skewed(const QImage& image, double degrees, const QColor& fill);
// Saves as JPEG (quality 95, like the separator finder); false on failure.
bool saveJpeg(const QImage& image, const QString& path);
// A QGuiApplication for the process, made once.
void ensureGuiApp();

}  // namespace testpictures
