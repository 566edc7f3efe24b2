/*
 * Runs as one of two roles, picked by the first argument: a main process that hands out PDFs, or a
 * worker that handles a single one. The main process collects the PDFs, turns each accepted one
 * into an argument list and runs the lists through a pool; the worker reads its list by position
 * and passes it to runTaskReported. Both log names are made once in the main process and travel in
 * the list, so workers append under the same names. PDFs left undone are counted and decide the
 * exit status.
 */
#include "mainroutine.h"

#include "console.h"
#include "fsutil.h"
#include "pdftask.h"

#include "failure.h"
#include "numtext.h"
#include "pathjoin.h"
#include "pytext.h"
#include "textfile.h"
#include "timetext.h"

#include <QHash>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace sheetsift {

static QString u(const char* utf8) { return QString::fromUtf8(utf8); }

QStringList findPdfs(const QString& folder) {
    QStringList out;
    common::walkTree(folder, [&](const common::FolderListing& listing) {
        for (const QString& name : listing.files)
            if (name.endsWith(QLatin1String(".pdf")))
                out << common::joinPath(listing.folder, name);
        return true;
    });
    return out;
}

// Equal stems share one per-PDF folder; on Windows case does not tell
// folders apart.
static QString folderKey(const QString& stem) {
#ifdef _WIN32
    return stem.toCaseFolded();
#else
    return stem;
#endif
}

// Returns how many PDFs were left undone (failed or skipped).
static size_t mainRoutine(const QStringList& args, const QString& log_name, const QString& error_name,
                          Launcher* launcher) {
    if (args.size() < 4)
        FOLVANE_FAIL(u("参数不足：需要源文件夹、图片文件夹、进程数和颜色阈值四个参数"));
    const QString src_pdf_path = args.at(0);
    const QString save_pic_path = args.at(1);
    const auto threshold = common::parseInt(args.at(3));
    if (!threshold)
        FOLVANE_FAIL(u("颜色阈值不是整数：") + common::reprText(args.at(3)));
    const int64_t COLOR_THRESHHOLD = *threshold;
    const QString processors = args.at(2);

    printLine(src_pdf_path);
    printLine(save_pic_path);
    printLine(common::intText(COLOR_THRESHHOLD));
    printLine(processors);
    printLine(u("开始时间： ") + common::recordStamp());
    printLine(common::intText(COLOR_THRESHHOLD));

    const QStringList pdfs = findPdfs(src_pdf_path);
    printLine(common::reprList(pdfs));
    // This return comes before the process count is parsed, so a source folder without PDFs ends
    // with 0 even when that argument is no number.
    if (pdfs.isEmpty()) {
        printLine(u("原文件夹为空，或者均已OCR请确认后再次输入"));
        return 0;
    }

    const auto count = common::parseInt(processors);
    if (!count)
        FOLVANE_FAIL(u("进程数不是整数：") + common::reprText(processors));
    if (*count < 1)
        FOLVANE_FAIL(u("进程数必须至少为 1：") + processors);
    // The minimum is taken in 64 bits and narrowed afterwards, so a huge count cannot overflow
    // int. With 3 PDFs and a count of 8 the pool size is 3.
    const int poolSize = int(std::min<int64_t>(pdfs.size(), *count));

    // The first PDF of each stem is processed; later ones would share its
    // folder and are skipped with a report.
    std::vector<QStringList> workerArgs;
    // Runs parallel to workerArgs: both grow together, so the task index given to the failure
    // callback finds its PDF here.
    std::vector<QString> taskPdf;
    QHash<QString, int> firstOfStem;
    size_t undone = 0;
    const QString parent = QString::number(currentPid());
    for (const QString& pdf : pdfs) {
        const QString stem = pdfStem(fileNameOf(pdf));
        // A stem that cannot name a child folder skips the duplicate test. Its PDF still becomes a
        // task, and searchPdf refuses it with a failure of its own.
        if (isChildName(stem)) {
            const QString key = folderKey(stem);
            // With a/X.pdf and b/X.pdf both stems are X: the first walked becomes a task, the
            // second is reported and counted as undone. Two workers writing one folder would mix
            // the pictures of both PDFs.
            if (firstOfStem.contains(key)) {
                printLine(common::shownPath(pdf) + u("文件名重复，未处理"));
                common::appendText(error_name, common::shownPath(pdf) + u("文件名重复，未处理。处理时间为 ：") +
                                                   common::logStamp() + QLatin1Char('\n'));
                ++undone;
                continue;
            }
            firstOfStem.insert(key, int(taskPdf.size()));
        }
        taskPdf.push_back(pdf);
        // The order is a contract with runWorker, which reads these values by index, for example
        // the threshold at 6 and the source folder at 7. A change here needs the same change
        // there.
        workerArgs.push_back(QStringList{QString::fromLatin1(kWorkerSwitch), parent, pdf, save_pic_path, log_name,
                                         error_name, common::intText(COLOR_THRESHHOLD), src_pdf_path});
    }

    // Owns the default launcher until the pool has finished. A launcher passed in stays the
    // caller's.
    std::unique_ptr<Launcher> own;
    if (!launcher) {
        own = processLauncher();
        launcher = own.get();
    }
    undone += runPool(workerArgs, poolSize, *launcher, [&](size_t task, const QString& text) {
        // A failed print or log write is caught here, so it does not travel through runPool and
        // end the run for the other PDFs.
        try {
            reportTaskFailure(taskPdf[task], error_name, text);
        } catch (const std::exception& e) {
            common::printTrace(e);
        }
    });

    printLine(u("结束时间： ") + common::recordStamp());
    return undone;
}

int runMain(const QStringList& args, Launcher* launcher) {
    // One stamp serves both names, so the run log and the error log of a run can be matched.
    const QString stamp = common::fileStamp();
    const QString logDir = common::joinPath(QStringLiteral("."), QStringLiteral("logging"));
    const QString log_name = common::joinPath(logDir, u("底稿切分Pdf隔页运行日志_") + stamp + QStringLiteral(".txt"));
    const QString error_name =
        common::joinPath(logDir, u("底稿切分Pdf隔页运行错误日志_") + stamp + QStringLiteral(".txt"));
    if (!isFolder(logDir)) {
        std::error_code ec;
        fs::create_directories(fsPath(logDir), ec);
        // Without the folder neither log can be written, so the run stops with status 1 before the
        // arguments are looked at.
        if (ec) {
            common::printTrace(common::Failure(
                u("无法创建文件夹 '%1'：%2").arg(logDir, QString::fromLocal8Bit(ec.message().c_str())), __FILE__,
                __LINE__));
            return 1;
        }
    }
    try {
        if (mainRoutine(args, log_name, error_name, launcher) > 0)
            return kSomePdfsFailedStatus;
    } catch (const std::exception& e) {
        common::printTrace(e);
        // The log write may fail as well; then the trace is what remains, and the function still
        // reaches the 0 below.
        try {
            common::appendText(log_name, common::errorEntry3(common::errorText(e),
                                                             common::errorFile(e, QStringLiteral("mainroutine.cpp")),
                                                             common::errorLine(e, __LINE__)));
        } catch (const std::exception& again) {
            common::printTrace(again);
        }
    }
    return 0;
}

// Status 2 means the argument list could not be read; a PDF that failed gives kTaskFailedStatus
// instead.
int runWorker(const QStringList& args) {
    // switch, parent pid, PDF, picture folder, run log, error log, threshold,
    // source folder
    if (args.size() < 8)
        return 2;
    bool ok = false;
    const long long parent = args.at(1).toLongLong(&ok);
    if (!ok)
        return 2;
    bindToParent(parent);
    const auto threshold = common::parseInt(args.at(6));
    if (!threshold)
        return 2;
    return runTaskReported(args.at(2), args.at(3), args.at(4), args.at(5), *threshold, args.at(7)) ? 0
                                                                                                  : kTaskFailedStatus;
}

int runProgram(const QStringList& args) {
    if (!args.isEmpty() && args.first() == QLatin1String(kWorkerSwitch))
        return runWorker(args);
    // Reached in the main process alone, and before runMain starts a worker.
    leadProcessGroup();
    return runMain(args);
}

}  // namespace sheetsift
