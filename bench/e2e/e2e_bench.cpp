// The chain bench: a corpus through the five pages of the desktop program's
// entry, as the end-to-end test drives them but without the recognition
// page's pauses between pictures; prints each stage's time, its share of
// the chain without recognition (the cloud's work in production, counted
// apart) and pages per second.
//   e2e_bench [--scripted] [--processes N] [CORPUS_DIR]
// CORPUS_DIR holds a corpus of sheetsift_corpus (--large is made there when
// it has no truth.json; default /tmp/folvane-e2e-corpus). --scripted answers
// every picture from the truth file instead of the offline recogniser.
#include "chaincheck.h"
#include "chaindrive.h"

#include "sqlitedb.h"
#include "textfile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <thread>

namespace sc = sheetsift::scancorpus;

// Takes a corpus of PDFs with known headings through the stages of chaindrive::Chain and prints
// how long each took, then compares the result with the truth data. The corpus is read from disk
// or made first, and its sources are copied to a temporary folder where all the output goes.
// Settings must be in place before the chain is built, and the stages run in a fixed order because
// later ones work on what earlier ones left. A stage that does not end, like any other standard
// exception inside the try block, leads to a message on stderr and exit code 1.
int main(int argc, char** argv) {
    // This has to come before QApplication, which picks its platform plugin while it is
    // constructed. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool scripted = false;
    // hardware_concurrency() may return 0, and a single core halves to 0, so the floor is one
    // process. Eight hardware threads give 4.
    int processes = int(std::max(1u, std::thread::hardware_concurrency() / 2));
    QString corpusDir = QStringLiteral("/tmp/folvane-e2e-corpus");
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--scripted") == 0)
            scripted = true;
        else if (std::strcmp(argv[a], "--processes") == 0 && a + 1 < argc)
            processes = std::atoi(argv[++a]);
        else
            corpusDir = QString::fromLocal8Bit(argv[a]);
    }
    corpusDir = QDir(corpusDir).absolutePath();
    try {
        sc::Corpus corpus;
        // Only the presence of truth.json decides whether a corpus is made. Its making has a timer
        // of its own and never enters the stage times.
        if (!QFileInfo::exists(corpusDir + "/truth.json")) {
            std::printf("making the large corpus in %s ...\n", qPrintable(corpusDir));
            std::fflush(stdout);
            QElapsedTimer t;
            t.start();
            corpus = sc::make(corpusDir, sc::largeCorpus());
            std::printf("  %lld pages, %lld separators in %.1f s\n", corpus.pages, corpus.separators, t.elapsed() / 1000.0);
        } else {
            corpus = sc::readTruth(corpusDir);
        }

        QTemporaryDir work;
        const QString src = work.filePath("src"), pics = work.filePath("pics"), out = work.filePath("volumes"),
                      moved = work.filePath("done");
        // The chain works on a copy because splitting moves source PDFs to the "done" folder. The
        // corpus itself stays whole for the next run.
        chaincheck::copyTree(corpusDir + "/src", src);
        for (const QString& f : {pics, out, moved})
            QDir().mkpath(f);
        // An empty path means that no script is used; the same value goes to the settings below.
        const QString script = scripted ? work.filePath("readout_script.json") : QString();
        if (scripted)
            chaincheck::writeReadoutScript(corpus, pics, script);
        chaincheck::useChainSettings(work.filePath("folvane.ini"), script, work.filePath("log/usage.txt"));

        chaindrive::Chain chain(work.path());
        struct Stage {
            const char* name;
            qint64 ms;
        };
        std::vector<Stage> stages;
        stages.push_back({"separators", chain.cutSeparators(src, pics, QString::number(processes))});
        // Kept out of the stages vector, so the shares and the total cover the other four stages
        // only. It still has to run here, between cutting the separators and loading the results.
        const qint64 recognition = chain.recognise("0", "3", "0", "0", false);
        stages.push_back({"results", chain.loadResults()});
        stages.push_back({"index table", chain.buildTable(work.filePath("table"), "1")});
        stages.push_back({"split", chain.split(out, moved)});
        const QStringList boxes = chain.takeBoxes();

        qint64 total = 0;
        for (const Stage& s : stages) {
            // A negative time marks a stage that did not end. Throwing here stops the run before a
            // table is printed with a meaningless total.
            if (s.ms < 0)
                throw std::runtime_error(std::string("stage did not end: ") + s.name);
            total += s.ms;
        }
        const double pages = double(corpus.pages);
        std::printf("\ncorpus: %d PDFs, %lld pages, %lld separators; %d separator processes; recognition: %s\n",
                    int(corpus.pdfs.size()), corpus.pages, corpus.separators, processes,
                    scripted ? "scripted" : "offline (default client)");
        std::printf("%-12s %10s %8s %10s\n", "stage", "seconds", "share", "pages/s");
        // With 2000 pages, a stage of 5000 ms in a total of 20000 ms prints 5.00 s, 25.0% and
        // 400.0 pages/s.
        for (const Stage& s : stages)
            std::printf("%-12s %10.2f %7.1f%% %10.1f\n", s.name, s.ms / 1000.0, 100.0 * double(s.ms) / double(total),
                        pages / (double(s.ms) / 1000.0));
        std::printf("%-12s %10.2f %8s %10.1f\n", "chain", total / 1000.0, "100%", pages / (double(total) / 1000.0));
        // The share column stays blank because recognition is no part of the 100%. The floor of 1
        // avoids dividing by zero for a corpus without separators.
        std::printf("%-12s %10.2f %8s %10.1f   (%.2f s a picture, counted apart)\n", "recognition",
                    recognition / 1000.0, "", pages / (double(recognition) / 1000.0),
                    recognition / 1000.0 / double(std::max<long long>(1, corpus.separators)));
        std::printf("%-12s %10.2f %8s %10.1f\n", "with it", (total + recognition) / 1000.0, "",
                    pages / (double(total + recognition) / 1000.0));
        // What came back: headings read exactly (blanks aside), volumes
        // against those a clean read gives.
        int exact = 0;
        {
            sqlitedb::Connection db(work.filePath("database/txt_OCR.db"), sqlitedb::Connection::Mode::ReadOnly);
            QMap<QString, QString> read;
            // SQL nulls become empty strings. If two rows share a file name and page, the later
            // one replaces the earlier in the map.
            for (const sqlitedb::Row& row : db.run("select filename, n_page, OCRtxt from TB_OCR").rows)
                read.insert(row[0].value_or("") + "/" + row[1].value_or(""), row[2].value_or(""));
            const QRegularExpression blank(QStringLiteral("\\s"));
            for (const auto& pdf : corpus.pdfs)
                for (const auto& sep : pdf.separators) {
                    // The page is padded to four digits to match the text in n_page: stem B0001
                    // and page 7 give "B0001/0007".
                    const QString key = chaincheck::stemOf(pdf.path) + "/" + QStringLiteral("%1").arg(sep.page, 4, 10, QChar('0'));
                    // remove() changes a string in place, so both sides are copied first, which
                    // keeps the originals for the message. "1-1 存货" and "1-1存货" count as equal. A
                    // missing row compares as an empty string and is printed as <no row>.
                    if (QString(read.value(key)).remove(blank) == QString(sep.heading).remove(blank))
                        ++exact;
                    else
                        std::printf("misread %s: %s -> %s\n", qPrintable(key), qPrintable(sep.heading),
                                    qPrintable(read.value(key, "<no row>")));
                }
        }
        int expectedVolumes = 0, present = 0;
        // The expected names come from the truth data and not from what was read, so a misread
        // heading can lower this count even when the split itself ran through. Only the existence
        // of a file with that name is checked, not its pages.
        for (const auto& v : chaincheck::volumesAtLevel1(corpus)) {
            ++expectedVolumes;
            present += QFileInfo::exists(QDir(out).filePath(v.name + ".pdf")) ? 1 : 0;
        }
        std::printf("headings read exactly: %d of %lld; volumes of a clean read present: %d of %d\n", exact,
                    corpus.separators, present, expectedVolumes);
        // entryList does not descend into sub-folders, so only PDFs directly in the output folder
        // are counted. This number can differ from the one above, since it takes in files under
        // unexpected names too.
        int volumes = int(QDir(out).entryList({"*.pdf"}, QDir::Files).size());
        std::printf("volumes written: %d; sources moved: %d of %d; boxes shown: %d\n", volumes,
                    int(QDir(moved).entryList({"*.pdf"}, QDir::Files).size()), int(corpus.pdfs.size()),
                    int(boxes.size()));
        for (const QString& b : boxes)
            std::printf("  box: %s\n", qPrintable(b));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "e2e_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
