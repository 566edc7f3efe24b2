// Times a splitting run through the volume splitting page against the bare
// work it wraps: 20 scan-like sources of 100 pages cut into 200 volumes.
//   1. the page: a click on its start button, with a local host, up to the
//      end of the run's thread in the event loop (checks, usage records, run
//      log, placeholders, the splitter, the moves);
//   2. split_pdfs_in_tb alone, then one `mv` of the 20 sources.
// Each with the move folder on the same file system as the sources and on
// another one (/dev/shm, when it is one).
//   BinderCarve_bench [work folder] [rounds]
#include "SplitPdf.h"

#include "MainWinSignals.h"
#include "localhost.h"
#include "pdftestkit.h"
#include "volume_cleave.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSources = 20;
constexpr int kPages = 100;
constexpr int kVolumePages = 10;

class Entry : public QWidget, public plinth::FunctionObject {};

QString sourceName(int s) { return QStringLiteral("scan%1").arg(s, 2, 10, QLatin1Char('0')); }

bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

double seconds(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

struct Job {
    QString root;       // the work folder
    QString moveRoot;   // where move folders are made
    QString master;     // the sources as made once
    int place = 0;
    int round = 0;

    QString fresh(const QString& base, const QString& what) const {
        const QString path = base + QStringLiteral("/%1-%2-%3").arg(what).arg(place).arg(round);
        QDir().mkpath(path);
        return path;
    }
    // A fresh copy of the sources and the workbook (outside the timings).
    void prepare(QString& src, QString& book) const {
        src = fresh(root, QStringLiteral("src"));
        QStringList args{QStringLiteral("-a")};
        for (int s = 1; s <= kSources; ++s)
            args << master + QLatin1Char('/') + sourceName(s) + QStringLiteral(".pdf");
        args << src;
        run(QStringLiteral("cp"), args);
        book = root + QStringLiteral("/表-%1-%2.xlsx").arg(place).arg(round);
        QFile::remove(book);
        QFile::copy(master + QStringLiteral("/表.xlsx"), book);
        ::sync();
    }
};

int countPdfs(const QString& folder) {
    return static_cast<int>(QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
}

// The page's run, from the click to the end of its thread.
double viaPage(const Job& job, bool& ok) {
    QString src, book;
    job.prepare(src, book);
    const QString out = job.fresh(job.root, QStringLiteral("page-out"));
    const QString moved = job.fresh(job.moveRoot, QStringLiteral("page-moved"));

    auto host = std::make_shared<plinth::LocalHost>(1000, QStringLiteral("svc"), job.root + QStringLiteral("/usage.txt"));
    Entry entry;
    entry.setHostServices(host);
    helmstead::MainWinSignals main(&entry);
    BinderCarve::SplitPdf page(&main, host->issueToken());
    QObject::connect(&main, &helmstead::MainWinSignals::DividerHuntSignal, [&] {
        page.DividerHuntOldPath = src;
        page.DividerHuntSavaPath = page.pdfPathEdit->text();
        page.TablePath = book;
    });
    page.pdfPathEdit->setText(out);
    page.movePathEdit->setText(moved);

    QEventLoop loop;
    QElapsedTimer t;
    t.start();
    page.startBtn->click();
    if (!page.thread1) {
        ok = false;
        return 0;
    }
    QObject::connect(page.thread1, &QThread::finished, &loop, &QEventLoop::quit);
    if (!page.thread1->isFinished())
        loop.exec();
    page.thread1->waitEnded();
    QCoreApplication::processEvents();
    const double s = seconds(t);
    ok = ok && page.plainTextEdit->toPlainText().endsWith(QStringLiteral("处理文件成功")) &&
         countPdfs(moved) == kSources && countPdfs(out) == kSources * kPages / kVolumePages;
    return s;
}

// The splitter alone and one mv.
double bare(const Job& job, bool& ok) {
    QString src, book;
    job.prepare(src, book);
    const QString out = job.fresh(job.root, QStringLiteral("bare-out"));
    const QString moved = job.fresh(job.moveRoot, QStringLiteral("bare-moved"));
    for (const char* f : {"空文件夹", "空txt样式1", "空txt样式2", "空txt样式3", "空txt样式4"})
        QDir(out).mkdir(QString::fromUtf8(f));
    QElapsedTimer t;
    t.start();
    const auto names = volume_cleave::split_pdfs_in_tb(book, src, out, false, [](const QString&) {},
                                                       job.root + QStringLiteral("/bare-log.txt"));
    QStringList args;
    for (const auto& n : names)
        if (n && !n->isEmpty())
            args << src + QLatin1Char('/') + *n + QStringLiteral(".pdf");
    args << moved;
    ok = ok && run(QStringLiteral("mv"), args);
    const double s = seconds(t);
    ok = ok && countPdfs(moved) == kSources && countPdfs(out) == kSources * kPages / kVolumePages;
    return s;
}

dev_t deviceOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_dev;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QDir().mkpath(root);
    QDir::setCurrent(root);  // the page's run log and option store
    Job job;
    job.root = root;
    job.master = root + QStringLiteral("/master");
    QDir().mkpath(job.master);

    QElapsedTimer t;
    t.start();
    pdftestkit::makeScanPdf(job.master + QStringLiteral("/scan01.pdf"), kPages);
    for (int s = 2; s <= kSources; ++s)
        QFile::copy(job.master + QStringLiteral("/scan01.pdf"), job.master + QLatin1Char('/') + sourceName(s) + QStringLiteral(".pdf"));
    QStringList sources;
    for (int s = 1; s <= kSources; ++s)
        sources << sourceName(s);
    pdftestkit::makeVolumeWorkbook(job.master + QStringLiteral("/表.xlsx"), sources, kPages, kVolumePages);
    std::printf("fixture: %d sources of %d pages (%.1f MB each), %d volumes, made in %.1f s\n", kSources, kPages,
                static_cast<double>(QFileInfo(job.master + QStringLiteral("/scan01.pdf")).size()) / 1e6,
                kSources * kPages / kVolumePages, seconds(t));

    QTemporaryDir shm(QStringLiteral("/dev/shm/binder-bench-XXXXXX"));
    struct Place {
        const char* name;
        QString root;
    };
    std::vector<Place> places{{"same file system", root + QStringLiteral("/moves")}};
    if (shm.isValid() && deviceOf(shm.path()) != deviceOf(root))
        places.push_back({"another file system (/dev/shm)", shm.path()});
    else
        std::printf("no second file system: /dev/shm is missing or on the same one\n");

    bool ok = true;
    for (const Place& place : places) {
        job.place = static_cast<int>(&place - places.data());
        job.moveRoot = place.root;
        std::vector<double> pageTimes, bareTimes;
        for (int r = 0; r < rounds; ++r) {
            job.round = r;
            // The splitter's trace lines go nowhere while it is timed.
            std::fflush(stdout);
            const int console = dup(1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            // Alternate which goes first, so neither always meets a warm cache.
            double p, b;
            if (r % 2 == 0) {
                p = viaPage(job, ok);
                b = bare(job, ok);
            } else {
                b = bare(job, ok);
                p = viaPage(job, ok);
            }
            std::fflush(stdout);
            dup2(console, 1);
            close(null);
            close(console);
            pageTimes.push_back(p);
            bareTimes.push_back(b);
            std::printf("  %s, round %d: page %.2f s, splitter + mv %.2f s\n", place.name, r + 1, p, b);
            std::fflush(stdout);
        }
        const double mp = median(pageTimes), mb = median(bareTimes);
        std::printf("%s: median page %.2f s, splitter + mv %.2f s, page/bare %.3f (%+.1f %%)\n", place.name, mp, mb,
                    mp / mb, (mp / mb - 1) * 100);
    }
    std::printf("%s\n", ok ? "ok" : "SOMETHING FAILED");
    return ok ? 0 : 1;
}
