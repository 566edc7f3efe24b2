/*
 * Searches one PDF page by page and keeps its progress in the picture folder itself: the highest
 * number among the file names tells where a later run goes on. runTaskReported creates the
 * renderer and turns failures into a report, get_pdf_color_page opens the PDF and cleans up after
 * a failure, and searchPdf settles the folder and the starting page before it walks the pages.
 * File names count pages from 1 while the document counts from 0, so a resume point is also the
 * index of the next page.
 */
#include "pdftask.h"

#include "console.h"
#include "fsutil.h"

#include "failure.h"
#include "pathjoin.h"
#include "pytext.h"
#include "textfile.h"
#include "timetext.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace sheetsift {

static QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Without a separator cut stays -1, and mid(0) returns the whole path.
QString fileNameOf(const QString& path) {
    int cut = path.lastIndexOf(QLatin1Char('/'));
#ifdef _WIN32
    cut = std::max(cut, path.lastIndexOf(QLatin1Char('\\')));
#endif
    return path.mid(cut + 1);
}

QString pdfStem(const QString& fileName) { return common::strip(common::dropLast(fileName, 4)); }

// "0012.jpg" gives "0012" and ".a.b" gives ".a", but "..x" is returned whole because nothing but
// dots stands before its last dot.
QString entryStem(const QString& name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name;
    for (int i = 0; i < dot; ++i)
        if (name.at(i) != QLatin1Char('.'))
            return name.left(dot);
    return name;
}

// The index is widened before 1 is added, so the largest int does not overflow. Index 11 gives
// 0012.jpg, and index 9999 gives 10000.jpg.
QString pictureName(int pageIndex) {
    return QStringLiteral("%1.jpg").arg(int64_t(pageIndex) + 1, 4, 10, QLatin1Char('0'));
}

// Gaps do not matter: 0002.jpg and 0007.jpg give 7. One entry with any other kind of name fails
// the whole PDF, so nothing else may be kept in these folders.
int64_t resumePoint(const QStringList& entryNames) {
    int64_t n = 0;
    for (const QString& name : entryNames) {
        const QString stem = entryStem(name);
        const auto v = common::parseInt(stem);
        if (!v)
            FOLVANE_FAIL(u("文件夹中的文件名不是整数：") + common::reprText(name));
        if (*v > n)
            n = *v;
    }
    return n;
}

// A picture holds a whole JPEG when it starts with SOI and ends with EOI.
static bool isWholeJpeg(const QString& path) {
    QFile f(path);
    // A file that cannot be opened or has fewer than four bytes counts as not whole.
    if (!f.open(QIODevice::ReadOnly) || f.size() < 4)
        return false;
    const QByteArray head = f.read(2);
    if (!f.seek(f.size() - 2))
        return false;
    return head == QByteArray("\xFF\xD8", 2) && f.read(2) == QByteArray("\xFF\xD9", 2);
}

int64_t resumePointOf(const QString& folder, int64_t highest) {
    // A run killed while writing a picture leaves it cut short: it is
    // removed, so its page is tested again instead of being taken as done.
    // Nothing is removed through a link: it may lead out of the picture tree.
    if (highest <= 0 || QFileInfo(folder).isSymLink())
        return highest;
    // With a highest number of 7 this is 0007.jpg, at index 6. The narrowing holds because the
    // caller passes at most the page count.
    const QString last = common::joinPath(folder, pictureName(int(highest - 1)));
    const QFileInfo info(last);
    // A highest entry under another spelling, such as 7.jpg, is not found here and the number is
    // kept.
    if (!info.isFile() || info.isSymLink() || isWholeJpeg(last))
        return highest;
    std::error_code ec;
    std::filesystem::remove(fsPath(last), ec);
    if (ec)
        FOLVANE_FAIL(u("无法删除文件 '%1'：%2").arg(last, QString::fromLocal8Bit(ec.message().c_str())));
    // The names are read again because the next lower picture may be several pages back: if
    // 0003.jpg is now the highest, work restarts at page 4.
    return resumePoint(entryNames(folder));
}

// madeFolder is a reference so that the caller still learns of a new folder when this function
// throws.
static void searchPdf(const Document& doc, const QString& file_path, const QString& stem, const QString& folder,
                      const QString& save_pic_path, const QString& log_name, const QString& error_name,
                      int64_t COLOR_THRESHHOLD, const QString& src_pdf_path, bool& madeFolder) {
    int64_t resumeAt = 0;

    printLine(common::shownPath(file_path) + u("开始处理。 时间为") + common::logStamp() + QLatin1Char('\n'));
    // Failing to print the log name is only traced and the PDF goes on; the prints and log writes
    // around it end the task when they throw.
    try {
        printLine(log_name);
    } catch (const std::exception& e) {
        common::printTrace(e);
    }
    common::appendText(log_name, common::shownPath(file_path) + u("开始处理。 时间为 ：") + common::logStamp() +
                                     QLatin1Char('\n'));

    // A stem such as "", "." or ".." would name the picture folder itself
    // or its parent; it is refused like a folder that cannot be created.
    if (!isChildName(stem))
        FOLVANE_FAIL(u("无法创建文件夹 '%1'：文件夹名无效").arg(folder));

    if (isFolder(folder)) {
        printLine(u("文件夹路径") + folder + u("已存在"));
        common::appendText(error_name,
                           u("文件夹路径") + folder + u("已存在。处理时间为 ：") + common::logStamp() + QLatin1Char('\n'));
        resumeAt = resumePoint(entryNames(folder));
    } else {
        makeFolder(folder);
        // Set after makeFolder has returned, so a failed creation does not lead the caller to
        // remove a folder this task did not make.
        madeFolder = true;
    }

    const int pages = doc.pageCount();
    printLine(QString::number(pages));

    // A picture 0012.jpg beside a PDF of 10 pages cannot belong to it, so the folder is reset and
    // the search starts at the first page. A resume point equal to the page count is valid and
    // leaves the loop nothing to do if the last picture is whole.
    if (resumeAt > pages) {
        resumeAt = 0;
        resetChildFolder(save_pic_path, stem, src_pdf_path);
        printLine(stem + u("现有文件夹中最大页数超过PDF最大页数，已重置"));
        common::appendText(error_name, stem + u("现有文件夹中最大页数超过PDF最大页数，已重置。处理时间为 ：") +
                                           common::logStamp() + QLatin1Char('\n'));
    } else {
        // Only a page of this PDF can be made again.
        resumeAt = resumePointOf(folder, resumeAt);
    }

    for (int k = int(resumeAt); k < pages; ++k) {
        const QString picPath = common::joinPath(folder, pictureName(k));
        // Logged before the page is tested, so after a killed run the last such line names the
        // page that was in work.
        common::appendText(log_name, picPath + u("    的处理时间为:  ") + common::logStamp() + QLatin1Char('\n'));
        find_save_color_pics_in_one_pdf(doc, k, picPath, COLOR_THRESHHOLD);
    }

    common::appendText(log_name, common::shownPath(file_path) + u("。 完成时间为 ：") + common::logStamp() +
                                     QLatin1Char('\n'));
    printLine(file_path + u("完成处理。 时间为") + common::logStamp() + QLatin1Char('\n'));
}

void get_pdf_color_page(const Renderer& renderer, const QString& file_path, const QString& save_pic_path,
                        const QString& log_name, const QString& error_name, int64_t COLOR_THRESHHOLD,
                        const QString& src_pdf_path) {
    // Opened before any folder is made, so a PDF that cannot be opened leaves no folder behind.
    const Document doc = renderer.open(file_path);
    const QString stem = pdfStem(fileNameOf(file_path));
    const QString folder = common::joinPath(save_pic_path, stem);
    bool madeFolder = false;
    try {
        searchPdf(doc, file_path, stem, folder, save_pic_path, log_name, error_name, COLOR_THRESHHOLD, src_pdf_path,
                  madeFolder);
    } catch (...) {
        // An empty folder of a failed PDF would read as a PDF without
        // separators. Only an empty folder is removed.
        if (madeFolder) {
            // remove refuses a folder that still holds pictures. Its error is dropped so that the
            // original failure is the one passed on.
            std::error_code ec;
            std::filesystem::remove(fsPath(folder), ec);
        }
        throw;
    }
}

void reportTaskFailure(const QString& file_path, const QString& error_name, const QString& errorText) {
    const QString line =
        common::shownPath(file_path) + u("处理失败：") + errorText + u("。处理时间为 ：") + common::logStamp();
    // The separator page shows only what is printed.
    try {
        printLine(line);
    } catch (const std::exception& e) {
        common::printTrace(e);
    }
    common::appendText(error_name, line + QLatin1Char('\n'));
}

bool runTaskReported(const QString& file_path, const QString& save_pic_path, const QString& log_name,
                     const QString& error_name, int64_t COLOR_THRESHHOLD, const QString& src_pdf_path) {
    try {
        // Created inside the try block, so a context that cannot be set up is reported like any
        // other failure of the PDF. It also outlives the document opened from it.
        const Renderer renderer;
        get_pdf_color_page(renderer, file_path, save_pic_path, log_name, error_name, COLOR_THRESHHOLD, src_pdf_path);
        return true;
    } catch (const std::exception& e) {
        common::printTrace(e);
        try {
            reportTaskFailure(file_path, error_name, common::errorText(e));
        } catch (const std::exception& again) {
            common::printTrace(again);
        }
    }
    return false;
}

}  // namespace sheetsift
