#pragma once
// Path texts. Paths that reach the file system use the platform's
// separator; texts that are only shown keep the form the user expects.
#include <QString>

namespace common {

// The platform's separator: '\\' on Windows, '/' elsewhere.
QChar pathSeparator();

// Joins two parts with the platform's separator, adding none after a part
// that already ends in '\\' or '/' (or is a bare drive "X:" on Windows) or
// when the first part is empty.
QString joinPath(const QString& a, const QString& b);
QString joinPath(const QString& a, const QString& b, const QString& c);

// Every '/' turned into '\\', as shown and logged paths are written.
QString backslashed(const QString& text);
// backslashed() on Windows; the text unchanged on other systems, whose
// separator is '/'.
QString shownPath(const QString& text);

}  // namespace common
