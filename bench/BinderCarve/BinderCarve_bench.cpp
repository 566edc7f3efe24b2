// Times a splitting run through the volume splitting page against the bare
// work it wraps: 20 scan-like sources of 100 pages cut into 200 volumes.
//   1. the page: a click on its start button, with a local host, up to the
//      end of the run's thread in the event loop (checks, usage records, run
//      log, placeholders, the splitter, the moves);
//   2. split_pdfs_in_tb alone, then one `mv` of the 20 sources;
// and, apart, a run whose splitter returns at once (what the page adds) and
// the 20 moves alone against one mv.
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
#include <functional>
#include <thread>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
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

// Processor time (user + system) of this process and its waited-for
// children: less swayed by the other work on a shared machine.
double cpuSeconds() {
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage u {};
        ::getrusage(who, &u);
        total += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

struct Timing {
    double wall = 0, cpu = 0;
};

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

// The page's run, from the click to the end of its thread. Without
// `splitting` the splitter returns at once with no names: what a run costs
// besides the split and the moves.
Timing viaPage(const Job& job, bool& ok, bool splitting = true) {
    QString src, book;
    job.prepare(src, book);
    const QString out = job.fresh(job.root, QStringLiteral("page-out"));
    const QString moved = job.fresh(job.moveRoot, QStringLiteral("page-moved"));

    auto host = std::make_shared<plinth::LocalHost>(1000, QStringLiteral("svc"), job.root + QStringLiteral("/usage.txt"));
    Entry entry;
    entry.setHostServices(host);
    pagekit::MainWinSignals main(&entry);
    BinderCarve::SplitPdf page(&main, host->issueToken());
    QObject::connect(&main, &pagekit::MainWinSignals::DividerHuntSignal, [&] {
        page.DividerHuntOldPath = src;
        page.DividerHuntSavaPath = page.pdfPathEdit->text();
        page.TablePath = book;
    });
    page.pdfPathEdit->setText(out);
    page.movePathEdit->setText(moved);
    if (!splitting)
        page.splitter = [](const QString&, const QString&, const QString&, bool, const common::TextSink&,
                           const QString&, const volume_cleave::SplitNotes&) { return volume_cleave::SourceNames{}; };

    QEventLoop loop;
    QElapsedTimer t;
    const double cpu = cpuSeconds();
    t.start();
    page.startBtn->click();
    if (!page.thread1) {
        ok = false;
        return {};
    }
    QObject::connect(page.thread1, &QThread::finished, &loop, &QEventLoop::quit);
    if (!page.thread1->isFinished())
        loop.exec();
    page.thread1->waitEnded();
    QCoreApplication::processEvents();
    const Timing s{seconds(t), cpuSeconds() - cpu};
    ok = ok && page.plainTextEdit->toPlainText().endsWith(QStringLiteral("处理文件成功"));
    if (splitting)
        ok = ok && countPdfs(moved) == kSources && countPdfs(out) == kSources * kPages / kVolumePages;
    return s;
}

// The splitter alone and one mv; with `threaded` the splitter runs on a
// thread of its own, as the page runs it.
Timing bare(const Job& job, bool& ok, bool threaded = false) {
    QString src, book;
    job.prepare(src, book);
    const QString out = job.fresh(job.root, threaded ? QStringLiteral("thread-out") : QStringLiteral("bare-out"));
    const QString moved = job.fresh(job.moveRoot, threaded ? QStringLiteral("thread-moved") : QStringLiteral("bare-moved"));
    for (const char* f : {"空文件夹", "空txt样式1", "空txt样式2", "空txt样式3", "空txt样式4"})
        QDir(out).mkdir(QString::fromUtf8(f));
    QElapsedTimer t;
    const double cpu = cpuSeconds();
    t.start();
    volume_cleave::SourceNames names;
    const auto split = [&] {
        names = volume_cleave::split_pdfs_in_tb(book, src, out, false, [](const QString&) {},
                                                job.root + QStringLiteral("/bare-log.txt"));
    };
    if (threaded)
        std::thread(split).join();
    else
        split();
    QStringList args;
    for (const auto& n : names)
        if (n && !n->isEmpty())
            args << src + QLatin1Char('/') + *n + QStringLiteral(".pdf");
    args << moved;
    ok = ok && run(QStringLiteral("mv"), args);
    const Timing s{seconds(t), cpuSeconds() - cpu};
    ok = ok && countPdfs(moved) == kSources && countPdfs(out) == kSources * kPages / kVolumePages;
    return s;
}

// The 20 moves alone: the page's move, then one mv, each on fresh copies.
std::pair<double, double> movesOnly(const Job& job, bool& ok) {
    double times[2];
    for (int way = 0; way < 2; ++way) {
        QString src, book;
        job.prepare(src, book);
        const QString moved = job.fresh(job.moveRoot, way ? QStringLiteral("mv-moved") : QStringLiteral("own-moved"));
        QStringList args;
        QElapsedTimer t;
        t.start();
        for (int s = 1; s <= kSources; ++s) {
            const QString name = sourceName(s) + QStringLiteral(".pdf");
            if (way == 0)
                BinderCarve::moveFile(src + QLatin1Char('/') + name, moved + QLatin1Char('/') + name);
            else
                args << src + QLatin1Char('/') + name;
        }
        if (way == 1)
            ok = ok && run(QStringLiteral("mv"), args << moved);
        times[way] = seconds(t);
        ok = ok && countPdfs(moved) == kSources;
    }
    return {times[0], times[1]};
}

// Standard output goes nowhere while it lives: the trace lines of the page
// and the splitter are not timed on the terminal.
class Quiet {
public:
    Quiet() {
        std::fflush(stdout);
        console_ = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~Quiet() {
        std::fflush(stdout);
        dup2(console_, 1);
        close(console_);
    }

private:
    int console_;
};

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
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 9;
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
    {
        std::vector<double> fixed;
        job.moveRoot = places.front().root;
        job.place = 9;
        for (int r = 0; r < rounds; ++r) {
            job.round = r;
            const Quiet quiet;
            fixed.push_back(viaPage(job, ok, false).wall);
        }
        std::printf("a run through the page without split and moves: median %.1f ms\n", median(fixed) * 1e3);
    }
    for (const Place& place : places) {
        job.place = static_cast<int>(&place - places.data());
        job.moveRoot = place.root;
        std::vector<double> pageTimes, bareTimes, pageCpu, bareCpu, ownMoves, mvMoves, threadTimes;
        for (int r = 0; r < rounds; ++r) {
            job.round = r;
            // Take turns going first, so none always meets a warm cache.
            Timing p, b, bt;
            {
                const Quiet quiet;
                const std::function<void()> ways[] = {[&] { p = viaPage(job, ok); }, [&] { b = bare(job, ok); },
                                                      [&] { bt = bare(job, ok, true); }};
                for (int w = 0; w < 3; ++w)
                    ways[(r + w) % 3]();
            }
            threadTimes.push_back(bt.wall);
            const auto [own, mv] = movesOnly(job, ok);
            ownMoves.push_back(own);
            mvMoves.push_back(mv);
            pageTimes.push_back(p.wall);
            bareTimes.push_back(b.wall);
            pageCpu.push_back(p.cpu);
            bareCpu.push_back(b.cpu);
            std::printf("  %s, round %d: page %.2f s (cpu %.2f s), splitter + mv %.2f s (cpu %.2f s), "
                        "splitter on a thread + mv %.2f s\n",
                        place.name, r + 1, p.wall, p.cpu, b.wall, b.cpu, bt.wall);
            std::fflush(stdout);
        }
        const double mp = median(pageTimes), mb = median(bareTimes);
        const double cp = median(pageCpu), cb = median(bareCpu);
        std::printf("%s: median page %.2f s, splitter + mv %.2f s, page/bare %.3f (%+.1f %%); "
                    "cpu page %.2f s, bare %.2f s, %.3f (%+.1f %%)\n",
                    place.name, mp, mb, mp / mb, (mp / mb - 1) * 100, cp, cb, cp / cb, (cp / cb - 1) * 100);
        std::printf("%s: median splitter on a thread + mv %.2f s; the 20 moves alone: page's move %.3f s, mv %.3f s\n",
                    place.name, median(threadTimes), median(ownMoves), median(mvMoves));
    }
    std::printf("%s\n", ok ? "ok" : "SOMETHING FAILED");
    return ok ? 0 : 1;
}
