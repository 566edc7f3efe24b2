// Makes a corpus of scan-like PDFs (see sheetsift/scancorpus.h).
//   sheetsift_corpus OUT_DIR [FILES=50] [SEED=1] [MIN=20] [MAX=400]
//   sheetsift_corpus --headings OUT_DIR [FILES] [SEED] [MIN] [MAX]
//   sheetsift_corpus --small OUT_DIR     the end-to-end test's corpus
//   sheetsift_corpus --large OUT_DIR     2,000+ pages with headings
// Writes OUT_DIR/src/*.pdf (a few in sub-folders), OUT_DIR/pages.txt and
// OUT_DIR/truth.json.
#include "scancorpus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sc = sheetsift::scancorpus;

int main(int argc, char** argv) {
    int a = 1;
    sc::Options o;
    bool preset = false;
    if (a < argc && std::strcmp(argv[a], "--small") == 0) {
        o = sc::smallCorpus(), preset = true, ++a;
    } else if (a < argc && std::strcmp(argv[a], "--large") == 0) {
        o = sc::largeCorpus(), preset = true, ++a;
    } else if (a < argc && std::strcmp(argv[a], "--headings") == 0) {
        o.headings = true, ++a;
    }
    if (a >= argc) {
        std::fprintf(stderr, "usage: %s [--headings|--small|--large] OUT_DIR [FILES=50] [SEED=1] [MIN=20] [MAX=400]\n",
                     argv[0]);
        return 2;
    }
    const QString out = QString::fromUtf8(argv[a++]);
    if (!preset) {
        if (a < argc) o.files = std::atoi(argv[a++]);
        if (a < argc) o.seed = unsigned(std::atoi(argv[a++]));
        if (a < argc) o.minPages = std::atoi(argv[a++]);
        if (a < argc) o.maxPages = std::atoi(argv[a++]);
    }
    if (o.headings)
        sc::ensureGuiApp();
    const sc::Corpus c = sc::make(out, o, [](const sc::PdfTruth& t) {
        std::printf("%s: %d pages\n", t.path.toUtf8().constData(), t.pages);
        std::fflush(stdout);
    });
    std::printf("%d files, %lld pages, %lld separator sheets\n", int(c.pdfs.size()), c.pages, c.separators);
    return 0;
}
