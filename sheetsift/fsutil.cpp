/*
 * Wraps folder and file steps so that a failure arrives as a Failure carrying the path and the
 * system's reason; isFolder instead answers false on an error. resetChildFolder, which deletes a
 * whole tree, depends on isChildName to keep the joined path directly below the parent.
 */
#include "fsutil.h"

#include "failure.h"
#include "osfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace sheetsift {

static QString reason(const std::error_code& ec) { return QString::fromLocal8Bit(ec.message().c_str()); }

bool isFolder(const QString& path) {
    std::error_code ec;
    return fs::is_directory(fsPath(path), ec);
}

void makeFolder(const QString& path) {
    std::error_code ec;
    // create_directory returns false without an error when the folder is already there, hence the
    // separate text. Callers that accept an existing folder test isFolder first.
    if (!fs::create_directory(fsPath(path), ec) || ec)
        FOLVANE_FAIL(QStringLiteral("无法创建文件夹 '%1'：%2").arg(path, ec ? reason(ec) : QStringLiteral("已存在")));
}

QStringList entryNames(const QString& folder) {
    std::error_code ec;
    fs::directory_iterator it(fsPath(folder), ec);
    if (ec)
        FOLVANE_FAIL(QStringLiteral("无法读取文件夹 '%1'：%2").arg(folder, reason(ec)));
    QStringList names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            FOLVANE_FAIL(QStringLiteral("无法读取文件夹 '%1'：%2").arg(folder, reason(ec)));
        names << fromFsPath(it->path().filename());
    }
    return names;
}

void writeWholeFile(const QString& path, const QByteArray& bytes) {
    // O_TRUNC empties an old file before the new bytes arrive, so a process stopped in between
    // leaves a short file. resumePointOf looks for such pictures.
    const int fd = common::openFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        FOLVANE_FAIL(common::osErrorText(errno, path));
    const int err = common::writeAll(fd, bytes.constData(), bytes.size());
    // close runs even after a failed write, so the descriptor is released. Its own error counts
    // only when the write succeeded; otherwise the write error is the one reported.
    if (::close(fd) != 0 && err == 0)
        FOLVANE_FAIL(common::osErrorText(errno, path));
    if (err != 0)
        FOLVANE_FAIL(common::osErrorText(err, path));
}

bool isChildName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')))
        return false;
#ifdef _WIN32
    // A backslash separates folders only on Windows; elsewhere it is an ordinary character of a
    // name.
    if (name.contains(QLatin1Char('\\')))
        return false;
#endif
    return true;
}

void resetChildFolder(const QString& parent, const QString& name) {
    if (!isChildName(name))
        FOLVANE_FAIL(QStringLiteral("文件夹名无效：'%1'").arg(name));
    const fs::path dir = fsPath(parent) / fsPath(name);
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link to a folder is not taken for a folder. A
    // missing entry is refused as well.
    const fs::file_status st = fs::symlink_status(dir, ec);
    if (ec || st.type() != fs::file_type::directory)
        FOLVANE_FAIL(QStringLiteral("不是文件夹，未重置：'%1'").arg(fromFsPath(dir)));
    // remove_all removes links themselves and never descends through them.
    fs::remove_all(dir, ec);
    if (ec)
        FOLVANE_FAIL(QStringLiteral("无法删除文件夹 '%1'：%2").arg(fromFsPath(dir), reason(ec)));
    if (!fs::create_directory(dir, ec) || ec)
        FOLVANE_FAIL(QStringLiteral("无法创建文件夹 '%1'：%2").arg(fromFsPath(dir), reason(ec)));
}

}  // namespace sheetsift
