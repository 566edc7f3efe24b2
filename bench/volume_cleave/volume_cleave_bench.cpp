// Times the volume split of a scan-like job against what a user would
// script with qpdf: a 2,000-page PDF of JPEG pages cut into 200 volumes
// with two-level outlines.
//   1. split_pdfs_in_tb (volumes, outlines, the result column);
//   2. one `qpdf --empty --pages src.pdf a-b -- out.pdf` per volume;
//   3. one `qpdf --split-pages=10 src.pdf`.
#include "volume_cleave.h"
#include "pdftestkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Both counts feed the final check, so kPages should stay a multiple of kVolumePages. 2000 / 10
// gives 200 volumes exactly, while integer division would silently drop a remainder and the loop
// over kVolumes would leave the last pages uncopied.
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
    // -1 waits without a limit. The default of 30 seconds could cut a slow run short and spoil its
    // time.
    p.waitForFinished(-1);
    // qpdf exits with 3 when it wrote its output but had warnings, so 3 counts as success here. A
    // crash never does, whatever the exit code.
    return p.exitStatus() == QProcess::NormalExit && (p.exitCode() == 0 || p.exitCode() == 3);
}

// On demand, a source larger than 2 GiB (scans of 4 MiB a page) cut into
// volumes of 20 pages, made and split in two runs so that the split's time
// and peak memory are measured alone:
//   volume_cleave_bench --make-big FOLDER [GB]   (default 2.6 GB)
//   /usr/bin/time -v volume_cleave_bench --split-big FOLDER
constexpr qint64 kBigPageBytes = qint64(4) << 20;
constexpr int kBigVolumePages = 20;

// Makes the source folder and the five sub-folders of the output folder. `out` is glued to `root`
// as it stands, so it has to start with a slash. Folders that already exist are left alone.
void makeFolders(const QString& root, const QString& out)
{
    QDir(root).mkpath(QStringLiteral("src"));
    for (const char* f : {"空文件夹", "空txt样式1", "空txt样式2", "空txt样式3", "空txt样式4"})
        QDir(root + out).mkpath(QString::fromUtf8(f));
}

int makeBig(const QString& root, double gigabytes)
{
    makeFolders(root, QStringLiteral("/big-out"));
    const qint64 wanted = static_cast<qint64>(gigabytes * 1e9);
    // Both divisions round up, first to whole pages and then to whole volumes, so the file is not
    // smaller than asked and no volume is short. For 1 GB, 1e9 / 4194304 is 238.4, hence 239
    // pages, raised to 240, or 12 volumes. The default 2.6 GB gives 620 pages and 31 volumes.
    int pages = static_cast<int>((wanted + kBigPageBytes - 1) / kBigPageBytes);
    pages = (pages + kBigVolumePages - 1) / kBigVolumePages * kBigVolumePages;
    QElapsedTimer t;
    t.start();
    const QString src = root + QStringLiteral("/src/big.pdf");
    pdftestkit::makeBulkyPdf(src, pages, kBigPageBytes);
    pdftestkit::makeVolumeWorkbook(root + QStringLiteral("/big.xlsx"), {QStringLiteral("big")}, pages, kBigVolumePages);
    std::printf("made %s: %d pages, %.2f GB, %d volumes, in %.1f s\n", qPrintable(src), pages,
                static_cast<double>(QFileInfo(src).size()) / 1e9, pages / kBigVolumePages, seconds(t));
    return 0;
}

// Works on what makeBig left under the same root: src/big.pdf, big.xlsx and the big-out folders.
// Run --make-big on the folder first.
int splitBig(const QString& root)
{
    const QString out = root + QStringLiteral("/big-out");
    QElapsedTimer t;
    t.start();
    const auto done = volume_cleave::split_pdfs_in_tb(root + QStringLiteral("/big.xlsx"), root + QStringLiteral("/src"),
                                                      out, true, [](const QString& line) {
                                                          std::printf("%s\n", qPrintable(line));
                                                      },
                                                      root + QStringLiteral("/big-run.txt"));
    // Read before the output folder is listed, so adding up the volume sizes does not count
    // towards the split's time.
    const double took = seconds(t);
    qint64 written = 0;
    const QFileInfoList volumes = QDir(out).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files);
    for (const QFileInfo& v : volumes)
        written += v.size();
    // Success needs the source name "big" exactly once in the returned collection and at least one
    // PDF directly in the output folder. Sub-folders are not searched.
    const bool ok = done.count(QStringLiteral("big")) == 1 && !volumes.isEmpty();
    std::printf("split %.2f GB into %d volumes (%.2f GB) in %.1f s: %s\n",
                static_cast<double>(QFileInfo(root + QStringLiteral("/src/big.pdf")).size()) / 1e9,
                static_cast<int>(volumes.size()), static_cast<double>(written) / 1e9, took,
                ok ? "ok" : "SOMETHING FAILED");
    return ok ? 0 : 1;
}

}  // namespace

// Prepares one source PDF and its workbook, then times the splitter twice and qpdf in two ways on
// that same input. The two --…-big modes return before any of this. Exit code 0 means that the
// qpdf runs passed and the expected number of volumes was found.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--make-big"))
        return makeBig(args[2], args.size() > 3 ? args[3].toDouble() : 2.6);
    if (args.size() >= 3 && args[1] == QLatin1String("--split-big"))
        return splitBig(args[2]);
    QTemporaryDir temp;
    // Without an argument all the work happens in the temporary folder, which is deleted with its
    // contents when main returns. A folder named on the command line is kept, so its PDFs can be
    // looked at afterwards.
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir(root).mkpath(QStringLiteral("src"));
    for (const char* f : {"drop", "keep", "loop", "split"})
        QDir(root).mkpath(QString::fromLatin1(f));
    // Only the splitter's two output folders get these sub-folders. The qpdf targets, loop and
    // split, stay plain.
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
    // Keeps a second descriptor for the real standard output, so that it can be put back after the
    // timed runs. Switching descriptor 1 itself also silences code that writes to it without going
    // through stdio. The flush just before sends the fixture line to the console first.
    const int console = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    // Separators kept: the same ten pages a volume as the qpdf runs copy.
    const auto timedSplit = [&](bool keep, const QString& out) {
        // One timer serves every measurement, so each run has to restart it. Otherwise its figure
        // would include the time of the runs before it.
        t.restart();
        volume_cleave::split_pdfs_in_tb(book, root + QStringLiteral("/src"), root + out, keep, [](const QString&) {},
                                        root + QStringLiteral("/run.txt"));
        return seconds(t);
    };
    const double ours = timedSplit(true, QStringLiteral("/keep"));
    const double dropped = timedSplit(false, QStringLiteral("/drop"));
    // Has to come before standard output is restored: lines still in the stdio buffer then go to
    // /dev/null and do not turn up among the results.
    std::fflush(stdout);
    dup2(console, 1);
    close(null);

    t.restart();
    bool ok = true;
    for (int k = 0; k < kVolumes; ++k) {
        // qpdf page ranges start at 1 and include both ends. k = 0 gives "1-10" for v1.pdf, and k
        // = 199 gives "1991-2000" for v200.pdf.
        const QString range = QStringLiteral("%1-%2").arg(k * kVolumePages + 1).arg((k + 1) * kVolumePages);
        // `&=` does not short-circuit, so the remaining volumes are still made after a failure and
        // only the final verdict changes.
        ok &= runQpdf({QStringLiteral("--empty"), QStringLiteral("--pages"), src, range, QStringLiteral("--"),
                       root + QStringLiteral("/loop/v%1.pdf").arg(k + 1)});
    }
    const double loop = seconds(t);

    t.restart();
    // One process cuts the whole file here, so the source is opened once and not 200 times. qpdf
    // adds the page range to the given name for each part.
    ok &= runQpdf({QStringLiteral("--split-pages=%1").arg(kVolumePages), src, root + QStringLiteral("/split/part.pdf")});
    const double split = seconds(t);

    // Only the run with separators kept is counted. The other run contributes its time but no
    // check.
    const int volumes = static_cast<int>(QDir(root + QStringLiteral("/keep")).entryList({"*.pdf"}, QDir::Files).size());
    std::printf("split_pdfs_in_tb, separators kept (10 pages a volume): %.2f s (%d volumes)\n", ours, volumes);
    std::printf("split_pdfs_in_tb, separators left out (7 pages a volume): %.2f s\n", dropped);
    // The two ratios point in opposite directions: loop / ours above 1 and, on the next line, ours
    // / split below 1 both mean that the splitter was faster. With ours at 2 s, loop at 10 s and
    // split at 4 s they read 5.0x and 0.50x.
    std::printf("qpdf per-volume loop: %.2f s (%.1fx ours)\n", loop, loop / ours);
    std::printf("qpdf --split-pages=%d: %.2f s (ours is %.2fx of it)\n", kVolumePages, split, ours / split);
    std::printf("%s\n", ok && volumes == kVolumes ? "ok" : "SOMETHING FAILED");
    return ok && volumes == kVolumes ? 0 : 1;
}
