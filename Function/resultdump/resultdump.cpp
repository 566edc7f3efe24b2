#include "resultdump.h"

#include "failure.h"
#include "jsontext.h"
#include "pathjoin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace resultdump {

void src_resultdump(const QString& filename, const QString& root_path, const nlohmann::ordered_json& dictx) {
    if (!QFileInfo::exists(root_path) && !QDir().mkdir(root_path) && !QFileInfo(root_path).isDir())
        FOLVANE_FAIL(QStringLiteral("[Errno 2] No such file or directory: '%1'").arg(root_path));

    const QString path = common::joinPath(root_path, filename + QStringLiteral(".json"));
    const QByteArray line = (path + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);

    // Serialised before the file is opened, so a value without a JSON form
    // leaves the earlier result in place.
    const QByteArray text = common::indentedJson(dictx, 2).toUtf8();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        FOLVANE_FAIL(QStringLiteral("[Errno 13] %1: '%2'").arg(file.errorString(), path));
    if (file.write(text) != text.size())
        FOLVANE_FAIL(QStringLiteral("写入失败 '%1': %2").arg(path, file.errorString()));
}

}  // namespace resultdump
