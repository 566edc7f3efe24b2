#include "fsutil.h"

#include "failure.h"
#include "osfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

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

// "0001.jpg", "0001.json": what the finder and the recognition page write.
static bool isChainFileName(const QString& name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    const QString ending = name.mid(dot);
    if (ending != QLatin1String(".jpg") && ending != QLatin1String(".json"))
        return false;
    for (int i = 0; i < dot; ++i)
        if (name.at(i) < QLatin1Char('0') || name.at(i) > QLatin1Char('9'))
            return false;
    return true;
}

static bool sameName(const fs::path& a, const fs::path& b) {
#ifdef _WIN32
    return fromFsPath(a).compare(fromFsPath(b), Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

// `inner` is `outer` or lies inside it; both canonical.
static bool within(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || !sameName(*o, *i))
            return false;
    return true;
}

void resetChildFolder(const QString& parent, const QString& name, const QString& sourceTree) {
    if (!isChildName(name))
        FOLVANE_FAIL(QStringLiteral("文件夹名无效：'%1'").arg(name));
    const fs::path dir = fsPath(parent) / fsPath(name);
    const QString shown = fromFsPath(dir);
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(dir, ec);
    if (ec || st.type() != fs::file_type::directory)
        FOLVANE_FAIL(QStringLiteral("不是文件夹，未重置：'%1'").arg(shown));

    // A scan's folder may sit where its pictures go; the sources are never
    // the chain's to remove.
    const fs::path real = fs::canonical(dir, ec);
    const fs::path source = ec ? fs::path() : fs::canonical(fsPath(sourceTree), ec);
    if (ec)
        FOLVANE_FAIL(QStringLiteral("无法确认与源文件夹的关系，未重置：'%1'：%2").arg(shown, reason(ec)));
    if (within(real, source) && within(source, real))
        FOLVANE_FAIL(QStringLiteral("是源文件夹，未重置：'%1'").arg(shown));
    if (within(real, source))
        FOLVANE_FAIL(QStringLiteral("在源文件夹中，未重置：'%1'").arg(shown));
    if (within(source, real))
        FOLVANE_FAIL(QStringLiteral("包含源文件夹，未重置：'%1'").arg(shown));

    std::vector<fs::path> entries;
    for (const QString& entry : entryNames(shown)) {
        const fs::path p = dir / fsPath(entry);
        const fs::file_type type = fs::symlink_status(p, ec).type();
        if (ec || !isChainFileName(entry) || (type != fs::file_type::regular && type != fs::file_type::symlink))
            FOLVANE_FAIL(QStringLiteral("含有隔页图片和识别结果以外的内容 '%1'，未重置：'%2'").arg(entry, shown));
        entries.push_back(p);
    }
    // One file or link at a time: nothing is ever removed recursively.
    for (const fs::path& p : entries)
        if (!fs::remove(p, ec) && ec)
            FOLVANE_FAIL(QStringLiteral("无法删除文件 '%1'：%2").arg(fromFsPath(p), reason(ec)));
}

}  // namespace sheetsift
