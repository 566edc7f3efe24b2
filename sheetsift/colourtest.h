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

// The device box of the window in the page's zoom-1.0 render.
Box windowBox(const Page& page);

// The window's tally of the page's zoom-1.0 render. Only the window is
// rendered, which lets MuPDF decode a scan only down to the window and scale
// only what the window needs. On scans a pixel may then differ from the
// full render's at an edge (MuPDF places a partly decoded image a fraction
// of a pixel apart); flat colours render the same, and the separator
// decision was the same on every page of the benchmark corpus
// (sheetsift_parity checks it).
Tally tallyPage(const Page& page, int64_t* windowSize);
// The same tally taken from a full-page render (the parity check's reference).
Tally tallyPageFullRender(const Page& page, int64_t* windowSize);

// Tests page `k`; a separator page is rendered at zoom 1.5 and written to
// pic_path as a JPEG (quality 95), replacing any file of that name.
// Returns whether the page passed.
bool find_save_color_pics_in_one_pdf(const Document& doc, int k, const QString& pic_path,
                                     int64_t COLOR_THRESHHOLD);

constexpr int kJpegQuality = 95;

}  // namespace sheetsift
