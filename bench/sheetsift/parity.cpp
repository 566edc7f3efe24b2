// Checks, page by page, whether the colour test's window rendered alone has
// the same pixels as that window of a full-page render (the program renders
// whole pages because on scans it does not), and times both renders.
//   sheetsift_parity PDF...
#include "colourtest.h"

#include <chrono>
#include <cstdio>
#include <cstring>

using namespace sheetsift;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    const Renderer renderer;
    long long pages = 0, differ = 0;
    double areaSeconds = 0, fullSeconds = 0;
    for (int i = 1; i < argc; ++i) {
        const Document doc = renderer.open(QString::fromUtf8(argv[i]));
        for (int k = 0; k < doc.pageCount(); ++k) {
            // Separate page loads, so neither render profits from the other's decode.
            Window win;
            Box full;
            auto t0 = Clock::now();
            Pixmap area = [&] {
                const Page page = doc.page(k);
                full = page.box(1.0f);
                win = testWindow(full.width(), full.height());
                return page.render(1.0f, Box{full.x0 + win.col0, full.y0 + win.row0, full.x0 + win.col1,
                                             full.y0 + win.row1});
            }();
            auto t1 = Clock::now();
            Pixmap whole = doc.page(k).render(1.0f, full);
            auto t2 = Clock::now();
            areaSeconds += std::chrono::duration<double>(t1 - t0).count();
            fullSeconds += std::chrono::duration<double>(t2 - t1).count();
            ++pages;
            bool same = area.width() == win.cols() && area.height() == win.rows();
            for (int y = 0; same && y < win.rows(); ++y)
                same = std::memcmp(area.row(y), whole.row(win.row0 + y) + long(win.col0) * 3,
                                   size_t(win.cols()) * 3) == 0;
            if (!same) {
                ++differ;
                std::printf("DIFFERENT: %s page %d\n", argv[i], k + 1);
            }
        }
    }
    std::printf("parity: %lld pages, %lld different; window render %.1f pages/s, full render %.1f pages/s\n", pages,
                differ, pages / areaSeconds, pages / fullSeconds);
    return differ == 0 ? 0 : 1;
}
