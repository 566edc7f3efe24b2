// Makes a corpus of scan-like PDFs: every page one embedded JPEG of an A4
// scan at 300 dpi (noise and text-like strokes on white or a pale tint);
// about one page in twenty a coloured separator sheet; 20 to 400 pages a file.
//   sheetsift_corpus OUT_DIR [FILES=24] [SEED=1] [MIN=20] [MAX=400]
// Writes OUT_DIR/src/*.pdf (a few in sub-folders) and OUT_DIR/pages.txt.
#include "fsutil.h"
#include "pdfkit.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace pk = sheetsift::pdfkit;

namespace {

constexpr int kW = 2480, kH = 3508;  // A4 at 300 dpi

struct Rgb {
    int r, g, b;
};

void fill(std::vector<unsigned char>& px, int x0, int y0, int w, int h, Rgb c) {
    for (int y = std::max(0, y0); y < std::min(kH, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(kW, x0 + w); ++x) {
            unsigned char* p = &px[(size_t(y) * kW + x) * 3];
            p[0] = uchar(c.r);
            p[1] = uchar(c.g);
            p[2] = uchar(c.b);
        }
}

// Lines of word-like strokes, as printed text looks at 300 dpi.
void text(std::vector<unsigned char>& px, std::mt19937& rng, int top, int bottom, int left, int right, int size) {
    std::uniform_int_distribution<int> word(size * 2, size * 9), gap(size / 2, size), ink(25, 70);
    for (int y = top; y + size < bottom; y += size * 2) {
        if (rng() % 9 == 0)
            continue;  // paragraph break
        int x = left;
        const int end = right - int(rng() % unsigned(std::max(1, (right - left) / 4)));
        while (x < end) {
            const int w = std::min(word(rng), end - x);
            const int v = ink(rng);
            // Letters: vertical strokes with a baseline, not a solid bar.
            for (int sx = x; sx < x + w; sx += size / 3 + 1)
                fill(px, sx, y + int(rng() % 3), std::max(2, size / 6), size - int(rng() % unsigned(size / 3 + 1)),
                     {v, v, v});
            fill(px, x, y + size - 3, w, 3, {v, v, v});
            x += w + gap(rng);
        }
    }
}

void noise(std::vector<unsigned char>& px, std::mt19937& rng, int amount) {
    for (size_t i = 0; i < px.size(); i += 3) {
        const int d = int(rng() % unsigned(2 * amount + 1)) - amount;
        for (int c = 0; c < 3; ++c)
            px[i + size_t(c)] = uchar(std::clamp(int(px[i + size_t(c)]) + d + int(rng() % 3) - 1, 0, 255));
    }
}

pk::Image scan(std::mt19937& rng, bool tinted) {
    static const Rgb tints[] = {{255, 255, 255}, {250, 246, 236}, {244, 246, 250}, {248, 248, 240}};
    std::vector<unsigned char> px(size_t(kW) * kH * 3);
    fill(px, 0, 0, kW, kH, tinted ? tints[1 + rng() % 3] : tints[0]);
    text(px, rng, 300, 3200, 250, 2230, 34 + int(rng() % 10));
    if (rng() % 3 == 0) {  // a table
        for (int y = 1500; y <= 2700; y += 120)
            fill(px, 250, y, 1980, 4, {40, 40, 40});
        for (int x = 250; x <= 2230; x += 495)
            fill(px, x, 1500, 4, 1200, {40, 40, 40});
    }
    noise(px, rng, 4);
    return pk::Image{kW, kH, pk::jpegOf(px.data(), kW, kH, 75)};
}

pk::Image separator(std::mt19937& rng) {
    static const Rgb colours[] = {{255, 205, 210}, {255, 242, 150}, {180, 210, 255}, {190, 240, 190}, {255, 215, 160}};
    std::vector<unsigned char> px(size_t(kW) * kH * 3);
    fill(px, 0, 0, kW, kH, colours[rng() % 5]);
    // The heading ("3-2 货币资金") sits below the colour test's window.
    text(px, rng, 1300, 1500, 400, 2000, 90);
    text(px, rng, 2600, 2900, 400, 2000, 40);
    noise(px, rng, 5);
    return pk::Image{kW, kH, pk::jpegOf(px.data(), kW, kH, 75)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR [FILES=24] [SEED=1] [MIN=20] [MAX=400]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromUtf8(argv[1]);
    const int files = argc > 2 ? std::atoi(argv[2]) : 24;
    const unsigned seed = argc > 3 ? unsigned(std::atoi(argv[3])) : 1u;
    const int minPages = argc > 4 ? std::atoi(argv[4]) : 20;
    const int maxPages = argc > 5 ? std::atoi(argv[5]) : 400;
    std::mt19937 rng(seed);

    // A pool of distinct pictures; every page still embeds its own copy,
    // so the renderer decodes each page afresh.
    std::vector<pk::Image> scans, separators;
    for (int i = 0; i < 16; ++i)
        scans.push_back(scan(rng, i % 4 == 3));
    for (int i = 0; i < 5; ++i)
        separators.push_back(separator(rng));

    QDir().mkpath(out + "/src/volume_b");
    QDir().mkpath(out + "/src/volume_c/more");
    long long total = 0, seps = 0;
    std::uniform_real_distribution<double> logPages(std::log(double(minPages)), std::log(double(maxPages)));
    for (int f = 0; f < files; ++f) {
        // One file of each extreme; the others log-uniform between them.
        const int pages = f == 0 ? maxPages : f == 1 ? minPages : int(std::lround(std::exp(logPages(rng))));
        std::vector<pk::Page> doc;
        for (int p = 0; p < pages; ++p) {
            const bool sep = p == 0 || rng() % 20 == 0;
            seps += sep;
            doc.push_back(pk::imagePage(595, 842, sep ? separators[rng() % separators.size()]
                                                      : scans[rng() % scans.size()]));
        }
        const char* sub = f % 5 == 3 ? "/volume_b" : f % 5 == 4 ? "/volume_c/more" : "";
        pk::save(out + "/src" + sub + QString("/scan_%1.pdf").arg(f, 3, 10, QChar('0')), doc);
        total += pages;
        std::printf("scan_%03d.pdf: %d pages\n", f, pages);
        std::fflush(stdout);
    }
    sheetsift::writeWholeFile(out + "/pages.txt", QByteArray::number(total) + "\n");
    std::printf("%d files, %lld pages, %lld separator sheets\n", files, total, seps);
    return 0;
}
