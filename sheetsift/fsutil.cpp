#include "fsutil.h"

#include "failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace sheetsift {

fs::path fsPath(const QString& path) {
#ifdef _WIN32
    return fs::path(path.toStdWString());
#else
    return fs::path(path.toStdString());
#endif
}

QString fromFsPath(const fs::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.wstring());
#else
    return QString::fromStdString(path.string());
#endif
}

static QString reason(const std::error_code& ec) { return QString::fromLocal8Bit(ec.message().c_str()); }

bool isFolder(const QString& path) {
    std::error_code ec;
    return fs::is_directory(fsPath(path), ec);
}

void makeFolder(const QString& path) {
    std::error_code ec;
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

#ifndef _WIN32
int writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= size_t(n);
    }
    return 0;
}
#endif

void writeWholeFile(const QString& path, const QByteArray& bytes) {
#ifdef _WIN32
    FILE* f = _wfopen(reinterpret_cast<const wchar_t*>(path.utf16()), L"wb");
    bool ok = f && std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) == size_t(bytes.size());
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok)
        FOLVANE_FAIL(QStringLiteral("无法写入文件 '%1'：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
#else
    const QByteArray name = path.toUtf8();
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        FOLVANE_FAIL(QStringLiteral("无法写入文件 '%1'：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (const int e = writeAll(fd, bytes.constData(), size_t(bytes.size()))) {
        ::close(fd);
        FOLVANE_FAIL(QStringLiteral("无法写入文件 '%1'：%2").arg(path, QString::fromLocal8Bit(std::strerror(e))));
    }
    if (::close(fd) != 0)
        FOLVANE_FAIL(QStringLiteral("无法写入文件 '%1'：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
#endif
}

bool isChildName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')))
        return false;
#ifdef _WIN32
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
