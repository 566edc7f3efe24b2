/*
 * Converts between QString and stored bytes, checks UTF-8, and writes text to files and the
 * standard streams. File writes share writeWith(), which turns line breaks into CR LF, encodes the
 * text and reports failures as exceptions. Console lines share lineTo(), which ends them with a
 * bare LF and ignores failures.
 */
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

qint64 invalidUtf8At(const char* data, qint64 size) {
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    qint64 i = 0;
    while (i < size) {
        const unsigned c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        // Narrowing the second byte rules out overlong forms (after E0 and F0), surrogates (after
        // ED) and values above U+10FFFF (after F4). Later bytes use the full range.
        unsigned lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return i;
        }
        // A sequence cut off by the end is reported at its lead byte: 61 E4 BD gives 1. The test
        // also keeps the loop below inside the buffer.
        if (i + len > size)
            return i;
        for (int k = 1; k < len; ++k) {
            const unsigned t = b[i + k];
            if (k == 1 ? (t < lo || t > hi) : (t < 0x80 || t > 0xBF))
                return i;
        }
        i += len;
    }
    return -1;
}

QString crlf(const QString& text) {
    QString out = text;
    // The text should hold bare "\n" breaks; an existing "\r\n" would become "\r\r\n".
    out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return out;
}

static void writeWith(const QString& path, const QString& text, int flags) {
    const int fd = openFile(path, O_WRONLY | O_CREAT | flags);
    if (fd < 0)
        FOLVANE_FAIL(osErrorText(errno, path));
    const QByteArray bytes = encodeLocal(crlf(text));
    const int err = writeAll(fd, bytes.constData(), bytes.size());
    // The file is closed even after a failed write, and the write's error then takes precedence. A
    // failed close counts too, since some systems report a write error only there.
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
