/*
 * Builds path texts by plain concatenation, with the separator chosen when the program is
 * compiled; nothing is normalised or looked up on disk.
 */
#include "pathjoin.h"

namespace common {

QChar pathSeparator() {
#ifdef Q_OS_WIN
    return QLatin1Char('\\');
#else
    return QLatin1Char('/');
#endif
}

static bool endsWithSeparator(const QString& a) {
    if (a.endsWith(QLatin1Char('/')) || a.endsWith(QLatin1Char('\\')))
        return true;
#ifdef Q_OS_WIN
    // "C:" joined with "logs" gives "C:logs", without a separator.
    if (a.size() == 2 && a.at(1) == QLatin1Char(':') && a.at(0).isLetter())
        return true;
#endif
    return false;
}

QString joinPath(const QString& a, const QString& b) {
    // The empty test keeps a relative part relative: "" and "x" give "x", not "/x".
    if (a.isEmpty() || endsWithSeparator(a))
        return a + b;
    return a + pathSeparator() + b;
}

QString joinPath(const QString& a, const QString& b, const QString& c) { return joinPath(joinPath(a, b), c); }

QString backslashed(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return out;
}

QString shownPath(const QString& text) {
#ifdef Q_OS_WIN
    return backslashed(text);
#else
    return text;
#endif
}

}  // namespace common
