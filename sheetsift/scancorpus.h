#pragma once
// Scan-like PDFs for the tests and the benchmarks: every page one embedded
// JPEG of an A4 scan at 300 dpi (paper tone, noise, text-like strokes),
// separator sheets on tinted paper, and a truth file of where the
// separators are. With headings, each separator carries a printed Chinese
// heading ("3-2 货币资金", "第二章 总则"), some pages lie slightly skewed, and
// every page has an invisible text layer naming its source and page
// ("scan_001.pdf#12"), so a split volume can be traced back page by page.
// Not used by the program itself.
#include <QString>

#include <vector>

namespace sheetsift::scancorpus {

struct Options {
    int files = 50;
    unsigned seed = 1;
    int minPages = 20;
    int maxPages = 400;
    int separatorEvery = 20;  // about one page in this many is a separator (page 1 always)
    bool headings = false;  // Chinese headings, skew and the text layer (needs a QGuiApplication and a CJK font)
    int subFolderEvery = 5;  // files 3 and 4 of each five lie in sub-folders (of each three: file 2)
};

struct Separator {
    int page = 0;     // 1-based
    QString heading;  // empty without headings
};

struct PdfTruth {
    QString path;  // relative to OUT_DIR/src, "/"-separated
    int pages = 0;
    std::vector<Separator> separators;
};

struct Corpus {
    std::vector<PdfTruth> pdfs;
    long long pages = 0;
    long long separators = 0;
};

// Writes OUT_DIR/src/**.pdf, OUT_DIR/pages.txt (the page count) and
// OUT_DIR/truth.json (every PDF with its page count and separators).
// progress, when given, is called after each file.
Corpus make(const QString& outDir, const Options& options, void (*progress)(const PdfTruth&) = nullptr);

// The small corpus of the end-to-end test: 3 PDFs of about 20 pages, 12
// separators with two levels of index, one PDF in a sub-folder.
Options smallCorpus();
// The large one, on demand: 2,000+ pages with headings.
Options largeCorpus();

// A QGuiApplication for a process that has none (offscreen unless a
// platform is set), for drawing headings.
void ensureGuiApp();

}  // namespace sheetsift::scancorpus
