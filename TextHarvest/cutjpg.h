#pragma once
// Picture shrinking before recognition: a separator picture larger than the
// size threshold is re-encoded as JPEG and scaled down, pass after pass, in
// place, until its file is no larger than the threshold. Every OpenCV call
// of the page lives in cutjpg.cpp.
//
// Each write goes to "<name before its first '.'>.shrinking" beside the
// picture and then replaces it, so a failed or killed write never leaves a
// half-written picture; a stranded temporary holds neither ".jpg" nor
// ".json" in its name and is never taken for a picture or a result.
#include <QString>

namespace TextHarvest {

// Rewrites pic_path as JPEG no larger than `threshold` bytes. Raises
// common::Failure (or an OpenCV error) when the file cannot be read, does
// not decode as a picture, would shrink to a side of 0 pixels or cannot be
// written; the file then keeps its last complete content.
void cut_jpg(const QString& pic_path, double threshold);

// The shrink factor of one pass in hundredths, from sqrt(size / threshold):
// the root's exact decimal value rounded to two places (ties to even), plus
// 0.01.
int shrinkHundredths(double root);
// A side of `pixels` divided by factor k/100, rounded down, in integers.
int shrunkSide(int pixels, int hundredths);
// The temporary file a shrink writes before replacing the picture.
QString shrinkTempPath(const QString& pic_path);

// The size threshold of the module: settings::OCR_PIC_SIZE_THRESHOLD(),
// read at the first use; tests set their own.
double picSizeThreshold();
void setPicSizeThreshold(double bytes);

}  // namespace TextHarvest
