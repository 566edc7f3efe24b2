#include "textfile.h"

#include "failure.h"
#include "osfile.h"

#include <QTextCodec>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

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
    return utf8Text(bytes.constData(), bytes.size());
#endif
}

QString utf8Text(const char* data, qint64 size) {
    static QTextCodec* const utf8 = QTextCodec::codecForMib(106);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);  // a leading BOM is a character
    return utf8->toUnicode(data, int(size), &state);
}

QString crlf(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return out;
}

static void writeWith(const QString& path, const QString& text, int flags) {
    const int fd = openFile(path, O_WRONLY | O_CREAT | flags);
    if (fd < 0)
        FOLVANE_FAIL(osErrorText(errno, path));
    const QByteArray bytes = encodeLocal(crlf(text));
    const int err = writeAll(fd, bytes.constData(), bytes.size());
    if (::close(fd) != 0 && err == 0)
        FOLVANE_FAIL(osErrorText(errno, path));
    if (err != 0)
        FOLVANE_FAIL(osErrorText(err, path));
}

namespace {
void lineTo(FILE* stream, const QString& text) {
    const QByteArray bytes = encodeLocal(text) + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}
}  // namespace

void printLine(const QString& text) { lineTo(stdout, text); }

void printErrorLine(const QString& text) { lineTo(stderr, text); }

void appendText(const QString& path, const QString& text) {
    writeWith(path, text, O_APPEND);
}

void writeText(const QString& path, const QString& text) {
    writeWith(path, text, O_TRUNC);
}

}  // namespace common
