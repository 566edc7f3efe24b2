// The colour test: window bounds, pixel rules and the two strict
// comparisons, on raw pixels and on rendered pages of exact fills.
#include "colourtest.h"
#include "pdfkit.h"
#include "runhelp.h"

#include <gtest/gtest.h>


using namespace sheetsift;
namespace pk = sheetsift::pdfkit;

TEST(ColourWindow, A4PageWindow) {
    const Window w = testWindow(595, 842);
    EXPECT_EQ(w.row0, 58);
    EXPECT_EQ(w.row1, 294);  // rows 58..293
    EXPECT_EQ(w.col0, 89);
    EXPECT_EQ(w.col1, 267);  // columns 89..266
    EXPECT_EQ(w.rows(), 236);
    EXPECT_EQ(w.cols(), 178);
    EXPECT_EQ(w.size(), 42008);
    // 33,607 counted pixels are the fewest that beat four fifths.
    EXPECT_FALSE(passes(Tally{33606, 33606 * 100}, w.size(), 19));
    EXPECT_TRUE(passes(Tally{33607, 33607 * 100}, w.size(), 19));
}

TEST(ColourWindow, TinyPagesHaveAnEmptyWindow) {
    EXPECT_EQ(testWindow(2, 2).size(), 0);
    EXPECT_EQ(testWindow(0, 0).size(), 0);
    EXPECT_EQ(testWindow(100, 2).size(), 0);
    EXPECT_FALSE(passes(Tally{}, 0, 19));
}

TEST(ColourPixels, CountingRules) {
    const struct {
        unsigned char rgb[3];
        int64_t count, spread;
    } cases[] = {
        {{47, 41, 41}, 1, 6},  // M > 46 and spread 6
        {{46, 0, 0}, 0, 0},    // M not above 46
        {{60, 55, 55}, 0, 0},  // spread 5 is not above 5
        {{41, 47, 41}, 1, 6},
        {{255, 255, 255}, 0, 0},
        {{0, 0, 255}, 1, 255},
    };
    for (const auto& c : cases) {
        const Tally t = tallyPixels(c.rgb, 3, 1, 1);
        EXPECT_EQ(t.count, c.count) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
        EXPECT_EQ(t.spread, c.spread);
    }
}

TEST(ColourPixels, StrictComparisons) {
    // A mean spread equal to the threshold does not pass; one above does.
    EXPECT_FALSE(passes(Tally{100, 1900}, 100, 19));
    EXPECT_TRUE(passes(Tally{100, 1901}, 100, 19));
    // Exactly four fifths does not pass.
    EXPECT_FALSE(passes(Tally{80, 8000}, 100, 19));
    EXPECT_TRUE(passes(Tally{81, 8100}, 100, 19));
    // Thresholds beyond the spread's range never overflow.
    EXPECT_TRUE(passes(Tally{100, 1}, 100, -5));
    EXPECT_FALSE(passes(Tally{100, 25500}, 100, INT64_MAX));
    EXPECT_TRUE(passes(Tally{100, 25500}, 100, 254));
}

// Renders page 0 of a one-page PDF and tests it.
class RenderedPage : public ::testing::Test {
protected:
    bool test(const pk::Page& page, int64_t threshold, QString* pic = nullptr) {
        const QString pdf = scratch.path("p.pdf");
        pk::save(pdf, {page});
        const Document doc = renderer.open(pdf);
        const QString out = scratch.path("0001.jpg");
        QFile::remove(out);
        const bool passed = find_save_color_pics_in_one_pdf(doc, 0, out, threshold);
        EXPECT_EQ(QFile::exists(out), passed);
        if (pic)
            *pic = out;
        return passed;
    }
    Scratch scratch;
    Renderer renderer;
};

TEST_F(RenderedPage, ExactFillsFollowThePixelRules) {
    EXPECT_TRUE(test(pk::filledPage(595, 842, 47, 41, 41), 5));
    EXPECT_FALSE(test(pk::filledPage(595, 842, 47, 41, 41), 6));  // mean spread equals the threshold
    EXPECT_FALSE(test(pk::filledPage(595, 842, 46, 0, 0), 0));
    EXPECT_FALSE(test(pk::filledPage(595, 842, 60, 55, 55), 0));
    EXPECT_FALSE(test(pk::filledPage(595, 842, 255, 255, 255), -1));
    EXPECT_FALSE(test(pk::filledPage(2, 2, 255, 0, 0), -1));  // empty window
}

TEST_F(RenderedPage, CountsOnlyTheWindow) {
    // 178 x 188 + 143 = 33,607 coloured window pixels pass; one fewer does
    // not. Colour just outside the window adds nothing.
    auto page = [](int lastRow) {
        pk::Page p;
        const double h = 842;
        p.content = pk::fillRect(200, 30, 30, 89, 58, 178, 188, h) + pk::fillRect(200, 30, 30, 89, 246, lastRow, 1, h) +
                    pk::fillRect(200, 30, 30, 0, 0, 89, 842, h) + pk::fillRect(200, 30, 30, 267, 0, 328, 842, h) +
                    pk::fillRect(200, 30, 30, 89, 0, 178, 58, h) + pk::fillRect(200, 30, 30, 89, 294, 178, 548, h);
        return p;
    };
    EXPECT_TRUE(test(page(143), 19));
    EXPECT_FALSE(test(page(142), 19));
}

TEST_F(RenderedPage, SeparatorPictureIsTheZoom15Render) {
    QString pic;
    ASSERT_TRUE(test(pk::filledPage(595, 842, 250, 200, 120), 19, &pic));
    const QByteArray jpeg = readAll(pic);
    EXPECT_EQ(jpegSize(jpeg), std::make_pair(893, 1263));
    EXPECT_EQ(uchar(jpeg[0]), 0xFF);
    EXPECT_EQ(uchar(jpeg[1]), 0xD8);
}

TEST_F(RenderedPage, TheWindowRenderTalliesFlatColoursAsTheFullRenderDoes) {
    // Fills that end on, just inside and just outside the window's edges.
    const double h = 842;
    pk::Page edges;
    edges.content = pk::fillRect(200, 30, 30, 89, 58, 178, 188, h) + pk::fillRect(30, 200, 30, 88, 57, 2, 300, h) +
                    pk::fillRect(30, 30, 200, 266, 0, 2, 842, h) + pk::fillRect(47, 41, 41, 100, 293, 50, 3, h);
    const pk::Page pages[] = {pk::filledPage(595, 842, 47, 41, 41), pk::filledPage(612, 792, 250, 200, 120), edges,
                              pk::filledPage(2, 2, 255, 0, 0)};
    for (const pk::Page& page : pages) {
        const QString pdf = scratch.path("w.pdf");
        pk::save(pdf, {page});
        const Document doc = renderer.open(pdf);
        int64_t nWindow = -1, nFull = -2;
        const Tally w = tallyPage(doc.page(0), &nWindow);
        const Tally f = tallyPageFullRender(doc.page(0), &nFull);
        EXPECT_EQ(nWindow, nFull);
        EXPECT_EQ(w.count, f.count);
        EXPECT_EQ(w.spread, f.spread);
    }
}
