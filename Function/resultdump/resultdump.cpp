#include "resultdump.h"

#include "failure.h"
#include "jsontext.h"
#include "osfile.h"
#include "pathjoin.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace resultdump {

void src_resultdump(const QString& filename, const QString& root_path, const nlohmann::ordered_json& dictx) {
    if (!QFileInfo::exists(root_path) && !QDir().mkdir(root_path) && !QFileInfo(root_path).isDir())
        FOLVANE_FAIL(common::osErrorText(ENOENT, root_path));

    const QString path = common::joinPath(root_path, filename + QStringLiteral(".json"));
    const QByteArray line = (path + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);

    // Serialised before the file is opened, so a value without a JSON form
    // leaves the earlier result in place.
    const QByteArray text = common::indentedJson(dictx, 2).toUtf8();
    const int fd = common::openFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        FOLVANE_FAIL(common::osErrorText(errno, path));
    int err = common::writeAll(fd, text.constData(), text.size());
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        // A half-written result would pass for a whole one: the picture
        // would never be recognised again and its reader would fail.
        common::removeFile(path);
        FOLVANE_FAIL(common::osErrorText(err, path));
    }
}

}  // namespace resultdump
