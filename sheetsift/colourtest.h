#pragma once
// The colour test of one page: a window in the upper left of the zoom-1.0
// render, counted in whole numbers.
#include "render.h"

#include <QString>

#include <cstdint>

namespace sheetsift {

// Rows [row0, row1) and columns [col0, col1) of a W x H render.
struct Window {
    int row0 = 0, row1 = 0, col0 = 0, col1 = 0;
    int rows() const { return row1 > row0 ? row1 - row0 : 0; }
    int cols() const { return col1 > col0 ? col1 - col0 : 0; }
    int64_t size() const { return int64_t(rows()) * cols(); }
};

Window testWindow(int width, int height);

struct Tally {
    int64_t count = 0;   // pixels with max > 46 and max - min > 5
    int64_t spread = 0;  // sum of max - min over those pixels
};

// Tallies `rows` x `cols` RGB pixels starting at `first`.
Tally tallyPixels(const unsigned char* first, long stride, int rows, int cols);

// count / n > 0.8 and spread / count > threshold, both strict, in integers.
bool passes(const Tally& t, int64_t n, int64_t threshold);

// The window's tally of the page's zoom-1.0 render. The whole page is
// rendered: rendering only the window's area lets MuPDF decode less of each
// scan, but it places the decoded part of a scan differently (up to a pixel),
// so the window's pixels would not be those of the page's render.
Tally tallyPage(const Page& page, int64_t* windowSize);

// Tests page `k`; a separator page is rendered at zoom 1.5 and written to
// pic_path as a JPEG (quality 95), replacing any file of that name.
// Returns whether the page passed.
bool find_save_color_pics_in_one_pdf(const Document& doc, int k, const QString& pic_path,
                                     int64_t COLOR_THRESHHOLD);

constexpr int kJpegQuality = 95;

}  // namespace sheetsift
