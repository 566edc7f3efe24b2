#pragma once
// Text files the way every log and placeholder of the system is written:
// the system's code page (UTF-8 off Windows), CR LF line breaks.
#include <QByteArray>
#include <QString>

namespace common {

// Encodes in the system's code page; characters it cannot hold are replaced.
QByteArray encodeLocal(const QString& text);
QString decodeLocal(const QByteArray& bytes);

// UTF-8 bytes as text, every character kept: QString::fromUtf8 drops a
// leading U+FEFF, and its QByteArray form also stops at the first NUL.
QString utf8Text(const char* data, qint64 size);

// The offset of the first byte that does not begin a well-formed UTF-8
// sequence (overlong forms, surrogates and values above U+10FFFF are not
// well-formed), or -1 when every byte is.
qint64 invalidUtf8At(const char* data, qint64 size);

// Every "\n" becomes "\r\n", as a text-mode write on Windows does.
QString crlf(const QString& text);

// Opens for appending, writes the encoded text once, closes.
// Throws common::Failure ("[Errno N] <message>: '<path>'") when the file
// cannot be opened or written.
void appendText(const QString& path, const QString& text);

// Creates or truncates the file and writes the encoded text.
void writeText(const QString& path, const QString& text);

// A diagnostic line on standard output: the text and a line break, encoded,
// in one write, flushed. A failure to write is ignored.
void printLine(const QString& text);
// The same on standard error.
void printErrorLine(const QString& text);

}  // namespace common
