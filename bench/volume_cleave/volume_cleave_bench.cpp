// Times the volume split of a scan-like job against what a user would
// script with qpdf: a 2,000-page PDF of JPEG pages cut into 200 volumes
// with two-level outlines.
//   1. split_pdfs_in_tb (volumes, outlines, the result column);
//   2. one `qpdf --empty --pages src.pdf a-b -- out.pdf` per volume;
//   3. one `qpdf --split-pages=10 src.pdf`.
#include "pdftestkit.h"
#include "volume_cleave.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kPages = 2000;
constexpr int kVolumePages = 10;
constexpr int kVolumes = kPages / kVolumePages;

double seconds(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

bool runQpdf(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("qpdf"), args);
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit && (p.exitCode() == 0 || p.exitCode() == 3);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir(root).mkpath(QStringLiteral("src"));
    for (const char* f : {"drop", "keep", "loop", "split"})
        QDir(root).mkpath(QString::fromLatin1(f));
    for (const char* out : {"/drop/", "/keep/"})
        for (const char* f : {"空文件夹", "空txt样式1", "空txt样式2", "空txt样式3", "空txt样式4"})
            QDir(root + QLatin1String(out)).mkpath(QString::fromUtf8(f));
    const QString src = root + QStringLiteral("/src/scan.pdf");
    const QString book = root + QStringLiteral("/表.xlsx");

    QElapsedTimer t;
    t.start();
    pdftestkit::makeScanPdf(src, kPages);
    pdftestkit::makeVolumeWorkbook(book, {QStringLiteral("scan")}, kPages, kVolumePages);
    std::printf("fixture: %d pages, %.1f MB, %d volumes, made in %.2f s\n", kPages,
                static_cast<double>(QFileInfo(src).size()) / 1e6, kVolumes, seconds(t));

    // The splitter's trace lines go nowhere while it is timed.
    std::fflush(stdout);
    const int console = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    // Separators kept: the same ten pages a volume as the qpdf runs copy.
    const auto timedSplit = [&](bool keep, const QString& out) {
        t.restart();
        volume_cleave::split_pdfs_in_tb(book, root + QStringLiteral("/src"), root + out, keep, [](const QString&) {},
                                        root + QStringLiteral("/run.txt"));
        return seconds(t);
    };
    const double ours = timedSplit(true, QStringLiteral("/keep"));
    const double dropped = timedSplit(false, QStringLiteral("/drop"));
    std::fflush(stdout);
    dup2(console, 1);
    close(null);

    t.restart();
    bool ok = true;
    for (int k = 0; k < kVolumes; ++k) {
        const QString range = QStringLiteral("%1-%2").arg(k * kVolumePages + 1).arg((k + 1) * kVolumePages);
        ok &= runQpdf({QStringLiteral("--empty"), QStringLiteral("--pages"), src, range, QStringLiteral("--"),
                       root + QStringLiteral("/loop/v%1.pdf").arg(k + 1)});
    }
    const double loop = seconds(t);

    t.restart();
    ok &= runQpdf({QStringLiteral("--split-pages=%1").arg(kVolumePages), src, root + QStringLiteral("/split/part.pdf")});
    const double split = seconds(t);

    const int volumes = static_cast<int>(QDir(root + QStringLiteral("/keep")).entryList({"*.pdf"}, QDir::Files).size());
    std::printf("split_pdfs_in_tb, separators kept (10 pages a volume): %.2f s (%d volumes)\n", ours, volumes);
    std::printf("split_pdfs_in_tb, separators left out (7 pages a volume): %.2f s\n", dropped);
    std::printf("qpdf per-volume loop: %.2f s (%.1fx ours)\n", loop, loop / ours);
    std::printf("qpdf --split-pages=%d: %.2f s (ours is %.2fx of it)\n", kVolumePages, split, ours / split);
    std::printf("%s\n", ok && volumes == kVolumes ? "ok" : "SOMETHING FAILED");
    return ok && volumes == kVolumes ? 0 : 1;
}
