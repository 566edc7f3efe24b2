#include "textfile.h"

#include "failure.h"

#include <QFile>
#include <QTextCodec>

namespace common {

QByteArray encodeLocal(const QString& text) {
#ifdef Q_OS_WIN
    QTextCodec* codec = QTextCodec::codecForLocale();
    return codec->fromUnicode(text);  // unencodable characters become '?'
#else
    return text.toUtf8();
#endif
}

QString decodeLocal(const QByteArray& bytes) {
#ifdef Q_OS_WIN
    return QTextCodec::codecForLocale()->toUnicode(bytes);
#else
    return QString::fromUtf8(bytes);
#endif
}

QString crlf(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return out;
}

static void writeWith(const QString& path, const QString& text, QIODevice::OpenMode mode) {
    QFile file(path);
    if (!file.open(mode))
        FOLVANE_FAIL(QStringLiteral("无法打开文件 '%1': %2").arg(path, file.errorString()));
    const QByteArray bytes = encodeLocal(crlf(text));
    if (file.write(bytes) != bytes.size())
        FOLVANE_FAIL(QStringLiteral("无法写入文件 '%1': %2").arg(path, file.errorString()));
    file.close();
}

void appendText(const QString& path, const QString& text) {
    writeWith(path, text, QIODevice::WriteOnly | QIODevice::Append);
}

void writeText(const QString& path, const QString& text) {
    writeWith(path, text, QIODevice::WriteOnly | QIODevice::Truncate);
}

}  // namespace common
