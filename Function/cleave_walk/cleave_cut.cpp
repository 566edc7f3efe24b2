/*
 * Turns a page range of a source PDF into a file of its own, and holds the path and name helpers
 * this takes. In cutVolume, selectPages settles the pages first; then the target's extension is
 * tested, and a range that leaves no pages goes to the emptyVolume hook. Otherwise the volume is
 * built in memory, outlined by the caller's hook, given a free name and written. Failures reach
 * the caller as exceptions, except that one raised by the write can become a result through the
 * writeFailed hook.
 */
#include "cleave_cut.h"

#include "failure.h"
#include "fswalk.h"
#include "pathjoin.h"
#include "osfile.h"
#include "pytext.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <unordered_set>
#include <sys/stat.h>
#ifdef _WIN32
#include <direct.h>
#endif

namespace cleave_walk {

std::pair<QString, QString> splitPath(const QString& path)
{
    int cut = path.lastIndexOf(QLatin1Char('/'));
#ifdef _WIN32
    cut = std::max(cut, path.lastIndexOf(QLatin1Char('\\')));
#endif
    if (cut < 0)
        return {QString(), path};
    // A separator at position 0 stays with the folder: "/a.pdf" gives "/" and "a.pdf", so the root
    // is not confused with the empty folder of a bare name.
    return {path.left(cut == 0 ? 1 : cut), path.mid(cut + 1)};
}

bool isFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

bool isDir(const QString& path)
{
    return QFileInfo(path).isDir();
}

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

void makeDir(const QString& path)
{
#ifdef _WIN32
    const int rc = _wmkdir(reinterpret_cast<const wchar_t*>(path.utf16()));
#else
    const int rc = ::mkdir(QFile::encodeName(path).constData(), 0777);
#endif
    if (rc != 0)
        FOLVANE_FAIL(common::osErrorText(errno, path));
}

bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return false;
    // Only an ASCII letter before the colon counts as a drive: "C:x" is refused, "中:x" passes.
    const bool drive = name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].unicode() < 128 && name[0].isLetter();
    return !drive;
}

QString sourcePathOf(const QString& scr, const QString& name)
{
    const QString file = name + QStringLiteral(".pdf");
    QString found;
    common::walkTree(scr, [&](const common::FolderListing& folder) {
        if (!folder.files.contains(file))
            return true;
        found = common::joinPath(folder.folder, file);
        return false;
    });
    return found.isEmpty() ? common::joinPath(scr, file) : found;
}

QString freePdfPath(QString path)
{
    // The last four characters are cut without a look, so the path must end in a four-character
    // extension: "a.pdf" becomes "a_重复.pdf", then "a_重复_重复.pdf".
    while (isFile(path))
        path = path.left(path.size() - 4) + QStringLiteral("_重复.pdf");
    return path;
}

QString freeName(QString name, const std::function<bool(const QString&)>& taken)
{
    while (taken(name))
        name += QStringLiteral("_重复");
    return name;
}

std::vector<int> selectPages(const QString& old, int pageCount, int first_A, std::optional<int> first_B,
                             const std::vector<int>& droplist)
{
    if (first_A < 1)
        FOLVANE_FAIL(QStringLiteral("起始页码必须不小于1: %1").arg(first_A));
    const int last = first_B && *first_B != 0 ? *first_B : pageCount;
    const std::unordered_set<int> dropped(droplist.begin(), droplist.end());
    std::vector<int> pages;
    for (int page = first_A; page <= last; ++page) {
        // Tested before the bound, so a dropped page past the end does not fail: the range 9 to 12
        // of a 10-page file, with 11 and 12 dropped, gives 8 and 9.
        if (dropped.count(page))
            continue;
        if (page > pageCount)
            FOLVANE_FAIL(QStringLiteral("页码超出范围: 第%1页, 文件共%2页: ").arg(page).arg(pageCount) +
                         common::reprText(old));
        pages.push_back(page - 1);
    }
    return pages;
}

std::optional<QString> cutVolume(const std::shared_ptr<outline_kit::PdfSource>& source, const QString& old,
                                 const QString& target, int first_A, std::optional<int> first_B,
                                 const std::vector<int>& droplist, const CutHooks& hooks)
{
    // Runs before the extension test, so a bad range is raised even for a target that would not be
    // written.
    const std::vector<int> pages = selectPages(old, source->pageCount(), first_A, first_B, droplist);
    if (!target.endsWith(QLatin1String(".pdf"))) {
        printLine(QStringLiteral("新文件路径不是pdf文件"));
        return target;
    }
    if (pages.empty())
        return hooks.emptyVolume(target);

    outline_kit::MyPDFHandler volume(source, outline_kit::documentWithPages(*source, pages),
                                     splitPath(target).second);
    outline_kit::setPageLayout(volume.writer(), "/SinglePage");
    if (hooks.outline)
        hooks.outline(volume);
    // The name is sought after the outline hook has run, so the path told to the writing hook is
    // the one used just below.
    const QString path = freePdfPath(target);
    if (hooks.writing)
        hooks.writing(path);
    try {
        if (volume.bookmarkCount() > 0)
            volume.save2file(path);
        else
            outline_kit::writePdfAtomically(volume.writer(), path);
    } catch (const std::exception& e) {
        // Only failures of the write itself get here; those from selecting, building or outlining
        // have already passed to the caller.
        if (!hooks.writeFailed)
            throw;
        return hooks.writeFailed(path, e);
    }
    return path;
}

std::optional<QString> cutVolume(const QString& old, const QString& target, int first_A,
                                 std::optional<int> first_B, const std::vector<int>& droplist,
                                 const CutHooks& hooks)
{
    return cutVolume(outline_kit::PdfSource::open(old), old, target, first_A, first_B, droplist, hooks);
}

}  // namespace cleave_walk
