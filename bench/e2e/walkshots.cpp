// The README's walk-through, shot: the small sample corpus taken through the
// five pages of the desktop program's entry (loaded as the desktop program
// loads it), a picture of the whole main window after each stage.
//   xvfb-run -s "-screen 0 1280x1024x24" build/bin/e2e_walkshots OUT_DIR [SAMPLE_DIR]
// Writes OUT_DIR/walk-0-start.png ... walk-5-split.png (the window) and
// page-1-separators.png ... page-5-split.png (the page that ran). The corpus
// and the folders the pages are given lie in SAMPLE_DIR (default
// ~/folvane-sample, as in the README's first run; made anew), the working
// folder in SAMPLE_DIR/work, so the pictures show only the user's folders.
#include "chaincheck.h"
#include "chaindrive.h"

#include "DividerHuntPic.h"
#include "MainWin.h"
#include "OcrParameter.h"
#include "OcrTable.h"
#include "ResultStash.h"
#include "SplitPdf.h"
#include "formkit.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScrollArea>

#include <cstdio>

namespace sc = sheetsift::scancorpus;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    formkit::useDesignFont();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR [SAMPLE_DIR]\n", argv[0]);
        return 2;
    }
    const QString outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString sample = argc > 2 ? QDir(QString::fromLocal8Bit(argv[2])).absolutePath()
                                    : QDir::homePath() + "/folvane-sample";
    const QString work = sample + "/work";
    // Only a folder this program made (it holds the corpus's truth.json) or an
    // empty one is made anew: the sample folder may be the user's.
    const QDir sampleDir(sample);
    if (sampleDir.exists() && !sampleDir.isEmpty() && !sampleDir.exists("truth.json")) {
        std::fprintf(stderr, "%s holds files that are not a sample corpus\n", qPrintable(sample));
        return 2;
    }
    for (const QString& d : {sample, work}) {
        QDir(d).removeRecursively();
        QDir().mkpath(d);
    }
    QDir().mkpath(outDir);
    try {
        const sc::Corpus corpus = sc::make(sample, sc::smallCorpus());
        const QString src = sample + "/src", pics = sample + "/pics", out = sample + "/volumes",
                      moved = sample + "/done";
        for (const QString& f : {pics, out, moved})
            QDir().mkpath(f);
        chaincheck::useChainSettings(work + "/folvane.ini", QString(), work + "/log/usage.txt");
        chaindrive::Chain chain(work);
        chain.entry->resize(880, 1000);
        // The whole window, and the page that just ran.
        const auto shot = [&](const char* name, QWidget* page) {
            QApplication::processEvents();
            for (const auto& [file, widget] : {std::pair<QString, QWidget*>{outDir + "/walk-" + name, chain.main},
                                               std::pair<QString, QWidget*>{outDir + "/page-" + name, page}}) {
                if (!widget)
                    continue;
                if (!widget->grab().save(file))
                    std::fprintf(stderr, "cannot save %s\n", qPrintable(file));
                std::printf("%s\n", qPrintable(file));
            }
        };
        auto* m = chain.main;
        shot("0-start.png", nullptr);
        chain.cutSeparators(src, pics, "3");
        shot("1-separators.png", m->DividerHuntPicWidget);
        chain.recognise("0", "3", "0", "0");
        shot("2-recognition.png", m->OcrPWidget);
        chain.loadResults();
        shot("3-results.png", m->ResultStashWidget);
        chain.buildTable(sample + "/table", "1");
        shot("4-index-table.png", m->OcrTableWidget);
        chain.split(out, moved);
        shot("5-split.png", m->SplitPdfWidget);
        for (const QString& b : chain.takeBoxes())
            std::printf("box: %s\n", qPrintable(b));
        std::printf("volumes: %s\n", qPrintable(QDir(out).entryList({"*.pdf"}, QDir::Files).join(", ")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "e2e_walkshots: %s\n", e.what());
        return 1;
    }
    return 0;
}
