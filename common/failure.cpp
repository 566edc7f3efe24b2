/*
 * Turns an exception into the text, file and line that logs and the error stream show. Each lookup
 * tests with a dynamic_cast for a Failure, which knows its own throw site, and otherwise uses
 * what() or the caller's fallback. errorEntry is built on errorEntry3 and printTrace on traceText,
 * so a change to the inner one shows in both.
 */
#include "failure.h"

#include <cstdio>
#include <cstring>
#include <typeinfo>

namespace common {

// The base class gets a UTF-8 copy, so code that knows only std::exception can still read the text
// through what().
Failure::Failure(const QString& text, const char* file, int line)
    : std::runtime_error(text.toStdString()), text_(text), file_(sourceBaseName(file)), line_(line) {}

// Cuts after the last slash of either kind: "src\a/b.cpp" gives "b.cpp". A path ending in a
// separator gives an empty name, and null is not allowed.
QString sourceBaseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return QString::fromUtf8(base);
}

QString errorText(const std::exception& e) {
    if (auto f = dynamic_cast<const Failure*>(&e))
        return f->text();
    return QString::fromUtf8(e.what());
}

QString errorFile(const std::exception& e, const QString& fallbackFile) {
    if (auto f = dynamic_cast<const Failure*>(&e))
        return f->file();
    return fallbackFile;
}

int errorLine(const std::exception& e, int fallbackLine) {
    if (auto f = dynamic_cast<const Failure*>(&e))
        return f->line();
    return fallbackLine;
}

QString errorEntry(const QString& stamp, const QString& text, const QString& file, int line) {
    return QStringLiteral("[Error]") + stamp + QLatin1Char('\n') + errorEntry3(text, file, line);
}

QString errorEntry3(const QString& text, const QString& file, int line) {
    return QStringLiteral("[报错内容]") + text + QLatin1Char('\n') + QStringLiteral("[报错源文件位置]") + file +
           QLatin1Char('\n') + QStringLiteral("[报错源码行数]") + QString::number(line) + QLatin1Char('\n');
}

QString traceText(const std::exception& e) {
    QString out = QStringLiteral("Traceback: ") + QString::fromLatin1(typeid(e).name()) + QStringLiteral(": ") +
                  errorText(e);
    if (auto f = dynamic_cast<const Failure*>(&e))
        out += QStringLiteral(" (%1:%2)").arg(f->file()).arg(f->line());
    return out;
}

void printTrace(const std::exception& e) {
    const QByteArray bytes = (traceText(e) + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

}  // namespace common
