/*
 * Wraps the system's file calls so that Unicode paths work on each platform and errors keep their
 * errno. openFile, removeFile and replaceFile report failure through errno, and writeAll returns
 * it. makeFolders and readFileBytes throw a Failure whose text comes from osErrorText.
 */
#include "osfile.h"

#include "failure.h"
#include "pytext.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace common {

QString osErrorText(int err, const QString& path) {
    // Message and path go in through one arg call, so a "%3" inside the message or a "%1" inside
    // the path is not taken for a placeholder.
    return QStringLiteral("[Errno %1] %2: %3")
        .arg(err)
        .arg(QString::fromLocal8Bit(std::strerror(err)), reprText(path));
}

int openFile(const QString& path, int flags, int perms) {
#ifdef _WIN32
    return _wopen(reinterpret_cast<const wchar_t*>(path.utf16()), flags | _O_BINARY, perms);
#else
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, perms);
#endif
}

int writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const auto n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that makes no progress is reported as EIO, since retrying it could loop forever.
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= n;
    }
    return 0;
}

bool removeFile(const QString& path) {
#ifdef _WIN32
    return _wunlink(reinterpret_cast<const wchar_t*>(path.utf16())) == 0;
#else
    return ::unlink(QFile::encodeName(path).constData()) == 0;
#endif
}

bool replaceFile(const QString& source, const QString& target) {
#ifdef _WIN32
    QString from = source, to = target;
    from.replace(QLatin1Char('/'), QLatin1Char('\\'));
    to.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()), reinterpret_cast<const wchar_t*>(to.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // Callers read errno, which MoveFileExW does not set, so its error is mapped here: access
    // denied becomes EACCES and everything else EIO.
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
#else
    // rename replaces an existing target in one step, but it fails when the two paths are on
    // different file systems.
    return ::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
#endif
}

void makeFolders(const QString& path) {
    if (QFileInfo(path).isDir())
        return;
    const QString parent = QFileInfo(path).path();
    // Parents are made first, by recursion up to the nearest existing folder. The comparison with
    // path ends it where a path is its own parent, as "/" is.
    if (!parent.isEmpty() && parent != path && !QFileInfo(parent).isDir())
        makeFolders(parent);
#ifdef _WIN32
    const int rc = _wmkdir(reinterpret_cast<const wchar_t*>(path.utf16()));
#else
    const int rc = ::mkdir(QFile::encodeName(path).constData(), 0777);
#endif
    if (rc != 0) {
        // Saved at once, because the isDir check below may change errno.
        const int err = errno;
        if (!(err == EEXIST && QFileInfo(path).isDir()))  // made meanwhile by another process
            FOLVANE_FAIL(osErrorText(err, path));
    }
}

QByteArray readFileBytes(const QString& path) {
    const int fd = openFile(path, O_RDONLY);
    if (fd < 0)
        FOLVANE_FAIL(osErrorText(errno, path));
    QByteArray bytes;
    char chunk[1 << 16];
    for (;;) {
        // Reads until 0 bytes come back and does not ask for the size first, so a file that grows
        // meanwhile is still read to its end.
        const auto got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Saved before close, which may overwrite errno.
            const int err = errno;
            ::close(fd);
            FOLVANE_FAIL(osErrorText(err, path));
        }
        if (got == 0)
            break;
        bytes.append(chunk, int(got));
    }
    ::close(fd);
    return bytes;
}

}  // namespace common
