// Checks, page by page, that the colour test decides the same when only its
// window is rendered as when the whole page is, and how far the two tallies
// lie apart; times both renders and reports the peak memory.
//   sheetsift_parity [--store MIB] [--threshold N] [--worker] PDF...
// --worker does only what a worker does (the window test, and the zoom-1.5
// render and JPEG of each separator, not written) and reports its pages/s
// and peak memory.
#include "colourtest.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace sheetsift;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    size_t store = Renderer::kStoreBytes;
    int64_t threshold = 19;
    bool worker = false;
    int first = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--worker") == 0)
            worker = true;
        else if (std::strcmp(argv[first], "--store") == 0 && first + 1 < argc)
            store = size_t(std::atol(argv[++first])) << 20;
        else if (std::strcmp(argv[first], "--threshold") == 0 && first + 1 < argc)
            threshold = std::atoll(argv[++first]);
        else
            break;
    }
    const Renderer renderer(store);
    if (worker) {
        long long pages = 0, separators = 0, bytes = 0;
        const auto t0 = Clock::now();
        for (int i = first; i < argc; ++i) {
            const Document doc = renderer.open(QString::fromUtf8(argv[i]));
            for (int k = 0; k < doc.pageCount(); ++k, ++pages) {
                const Page page = doc.page(k);
                int64_t n = 0;
                if (!passes(tallyPage(page, &n), n, threshold))
                    continue;
                ++separators;
                bytes += encodeJpeg(page.renderAll(1.5f), kJpegQuality).size();
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        std::printf("worker: %lld pages, %lld separators (%lld JPEG bytes), %.1f pages/s; store %zu MiB, peak RSS %ld MiB\n",
                    pages, separators, bytes, pages / seconds, store >> 20, ru.ru_maxrss / 1024);
        return 0;
    }
    long long pages = 0, decisions = 0, tallies = 0, separators = 0;
    int64_t maxCount = 0, maxSpread = 0;
    double windowSeconds = 0, fullSeconds = 0;
    for (int i = first; i < argc; ++i) {
        const Document doc = renderer.open(QString::fromUtf8(argv[i]));
        for (int k = 0; k < doc.pageCount(); ++k) {
            // Separate page loads, so neither render profits from the other's decode.
            int64_t nw = 0, nf = 0;
            auto t0 = Clock::now();
            const Tally w = tallyPage(doc.page(k), &nw);
            auto t1 = Clock::now();
            const Tally f = tallyPageFullRender(doc.page(k), &nf);
            auto t2 = Clock::now();
            windowSeconds += std::chrono::duration<double>(t1 - t0).count();
            fullSeconds += std::chrono::duration<double>(t2 - t1).count();
            ++pages;
            const bool dw = passes(w, nw, threshold), df = passes(f, nf, threshold);
            separators += df;
            if (dw != df) {
                ++decisions;
                std::printf("DECISION DIFFERS: %s page %d (window %lld/%lld, full %lld/%lld)\n", argv[i], k + 1,
                            (long long)w.count, (long long)w.spread, (long long)f.count, (long long)f.spread);
            }
            if (w.count != f.count || w.spread != f.spread)
                ++tallies;
            maxCount = std::max<int64_t>(maxCount, std::llabs(w.count - f.count));
            maxSpread = std::max<int64_t>(maxSpread, std::llabs(w.spread - f.spread));
        }
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("parity: %lld pages, %lld separators, %lld decisions differ, %lld tallies differ "
                "(largest difference: %lld pixels, %lld in the spread sum)\n",
                pages, separators, decisions, tallies, (long long)maxCount, (long long)maxSpread);
    std::printf("window render %.1f pages/s, full render %.1f pages/s; store %zu MiB, peak RSS %ld MiB\n",
                pages / windowSeconds, pages / fullSeconds, store >> 20, ru.ru_maxrss / 1024);
    return decisions == 0 ? 0 : 1;
}
