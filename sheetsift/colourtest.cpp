/*
 * Judges a page by the coloured pixels in one window of its zoom-1.0 render and writes a JPEG of a
 * page that passes. The page's box gives the window, the window's pixels are tallied, and passes()
 * weighs the tally against the window size and the threshold. tallyPage and tallyPageFullRender
 * take their window from the same testWindow, so their tallies cover the same area and can be
 * compared.
 */
#include "colourtest.h"

#include "fsutil.h"

#include <algorithm>

namespace sheetsift {

// The products are 64-bit so that 50 * h cannot overflow, and the divisions round down. A 595 x
// 842 page gives rows 58 to 294 and columns 89 to 267, the ends excluded. Negative sizes count as
// 0 and give an empty window.
Window testWindow(int width, int height) {
    const int64_t h = std::max(height, 0), w = std::max(width, 0);
    Window win;
    win.row0 = int(10 * h / 143);
    win.row1 = int(50 * h / 143);
    win.col0 = int(15 * w / 100);
    win.col1 = int(45 * w / 100);
    return win;
}

Tally tallyPixels(const unsigned char* first, long stride, int rows, int cols) {
    Tally t;
    for (int y = 0; y < rows; ++y) {
        const unsigned char* p = first + long(y) * stride;
        int64_t count = 0, spread = 0;
        for (int x = 0; x < cols; ++x, p += 3) {
            const int hi = std::max({p[0], p[1], p[2]});
            const int lo = std::min({p[0], p[1], p[2]});
            // Greys drop out because their channels lie close together: (47, 42, 41) counts and
            // adds 6, (200, 198, 196) does not.
            if (hi > 46 && hi - lo > 5) {
                ++count;
                spread += hi - lo;
            }
        }
        t.count += count;
        t.spread += spread;
    }
    return t;
}

bool passes(const Tally& t, int64_t n, int64_t threshold) {
    if (t.count == 0)
        return false;
    // Multiplied out so that nothing is rounded: of 100 pixels, 80 fail and 81 pass.
    if (!(5 * t.count > 4 * n))
        return false;
    // spread > threshold * count without overflow: a negative threshold is
    // always beaten, one above the spread never, and otherwise the product
    // is bounded by spread * count.
    if (threshold < 0)
        return true;
    if (threshold > t.spread)
        return false;
    return t.spread > threshold * t.count;
}

Box windowBox(const Page& page) {
    const Box full = page.box(1.0f);
    const Window win = testWindow(full.width(), full.height());
    return Box{full.x0 + win.col0, full.y0 + win.row0, full.x0 + win.col0 + win.cols(), full.y0 + win.row0 + win.rows()};
}

Tally tallyPage(const Page& page, int64_t* windowSize) {
    const Box area = windowBox(page);
    *windowSize = int64_t(area.width()) * area.height();
    // The size is stored before this return, so the caller's passes() sees n = 0 with an empty
    // tally and rejects the page.
    if (*windowSize == 0)
        return Tally{};
    const Pixmap pix = page.render(1.0f, area);
    return tallyPixels(pix.samples(), pix.stride(), pix.height(), pix.width());
}

Tally tallyPageFullRender(const Page& page, int64_t* windowSize) {
    const Box full = page.box(1.0f);
    const Window win = testWindow(full.width(), full.height());
    *windowSize = win.size();
    if (win.size() == 0)
        return Tally{};
    const Pixmap pix = page.render(1.0f, full);
    // Starts at the window's first pixel but keeps the full render's stride, so each step lands on
    // the same column one row down.
    return tallyPixels(pix.row(win.row0) + long(win.col0) * 3, pix.stride(), win.rows(), win.cols());
}

bool find_save_color_pics_in_one_pdf(const Document& doc, int k, const QString& pic_path,
                                     int64_t COLOR_THRESHHOLD) {
    const Page page = doc.page(k);
    int64_t n = 0;
    const Tally t = tallyPage(page, &n);
    if (!passes(t, n, COLOR_THRESHHOLD))
        return false;
    const Pixmap big = page.renderAll(1.5f);
    writeWholeFile(pic_path, encodeJpeg(big, kJpegQuality));
    return true;
}

}  // namespace sheetsift
