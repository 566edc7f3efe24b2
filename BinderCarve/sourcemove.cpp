#include "sourcemove.h"

#include "cleave_cut.h"
#include "failure.h"
#include "pathjoin.h"
#include "pytext.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace BinderCarve {

namespace {

[[noreturn]] void fail(int err, const QString& path) { FOLVANE_FAIL(common::osErrorText(err, path)); }

// Source and target are one file reached by two routes (a linked or mounted
// folder): copying over the target and removing the source would lose it.
[[noreturn]] void failSameFile(const QString& source, const QString& target) {
    FOLVANE_FAIL(common::reprText(source) + QStringLiteral(" and ") + common::reprText(target) +
                 QStringLiteral(" are the same file"));
}

// A hidden file name in the move folder for the copy. It leaves the target's
// name out: a name as long as the file system allows would make it too long.
QString tempPathIn(const QString& folder) {
    return common::joinPath(folder, QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate(), 16) +
                                        QStringLiteral(".part"));
}

const QRegularExpression kCopyName(QStringLiteral("^\\.[0-9a-f]{1,8}\\.part$"));

#ifdef _WIN32
// CopyFileW keeps the times and the attributes.
void copyKeeping(const QString& source, const QString& temp, const QString& target) {
    if (!CopyFileW(reinterpret_cast<const wchar_t*>(source.utf16()), reinterpret_cast<const wchar_t*>(temp.utf16()),
                   TRUE))
        fail(GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EIO, source);
}
#else
// Copies every byte into the new file `out`, then its permission bits and
// its access and modification times.
void copyKeeping(int in, int out, const struct stat& st, const QString& source, const QString& target) {
    static constexpr size_t kChunk = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (;;) {
        const ssize_t got = ::read(in, buffer.get(), kChunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(errno, source);
        if (got == 0)
            break;
        if (const int err = common::writeAll(out, buffer.get(), got))
            fail(err, target);
    }
    if (::fchmod(out, st.st_mode & 07777) != 0)
        fail(errno, target);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0)
        fail(errno, target);
}
#endif

}  // namespace

bool isCopyLeftover(const QString& fileName) { return kCopyName.match(fileName).hasMatch(); }

void moveFile(const QString& source, const QString& target, const FileOps& ops) {
    if (ops.rename(source, target))
        return;

    const QString folder = cleave_walk::splitPath(target).first;
#ifdef _WIN32
    const QString sourceFile = QFileInfo(source).canonicalFilePath();
    if (!sourceFile.isEmpty() && sourceFile.compare(QFileInfo(target).canonicalFilePath(), Qt::CaseInsensitive) == 0)
        failSameFile(source, target);
    const QString temp = tempPathIn(folder);
    try {
        copyKeeping(source, temp, target);
    } catch (...) {
        common::removeFile(temp);
        throw;
    }
#else
    const int in = common::openFile(source, O_RDONLY);
    if (in < 0)
        fail(errno, source);
    QString temp;
    int out = -1;
    try {
        struct stat st;
        if (::fstat(in, &st) != 0)
            fail(errno, source);
        if (S_ISDIR(st.st_mode))
            fail(EISDIR, source);
        struct stat at;
        if (::stat(QFile::encodeName(target).constData(), &at) == 0 && at.st_dev == st.st_dev &&
            at.st_ino == st.st_ino)
            failSameFile(source, target);
        // A fresh name beside the target, never one that exists.
        for (int attempt = 0; out < 0; ++attempt) {
            temp = tempPathIn(folder);
            out = common::openFile(temp, O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (out < 0 && (errno != EEXIST || attempt > 100)) {
                temp.clear();
                fail(errno, target);
            }
        }
        copyKeeping(in, out, st, source, target);
        const int closed = ::close(out);
        out = -1;
        if (closed != 0)
            fail(errno, target);
    } catch (...) {
        const int err = errno;
        if (out >= 0)
            ::close(out);
        if (!temp.isEmpty())
            common::removeFile(temp);
        ::close(in);
        errno = err;
        throw;
    }
    ::close(in);
#endif
    if (!ops.rename(temp, target)) {
        const int err = errno;
        common::removeFile(temp);
        fail(err, target);
    }
    if (!ops.remove(source))
        fail(errno, source);
}

}  // namespace BinderCarve
