#pragma once
// The failure type of the system, and the error entries logs carry.
#include <QString>

#include <exception>
#include <stdexcept>

namespace common {

// A failure with its text and its throw site (source file base name, line).
class Failure : public std::runtime_error {
public:
    Failure(const QString& text, const char* file, int line);

    const QString& text() const { return text_; }
    const QString& file() const { return file_; }
    int line() const { return line_; }

private:
    QString text_;
    QString file_;
    int line_;
};

// The base name of a source path, so no build machine's folder shows.
QString sourceBaseName(const char* path);

// The text of any exception (a Failure's own text, else what()).
QString errorText(const std::exception& e);

// Where a failure was raised: its site for a Failure, else the given fallback.
QString errorFile(const std::exception& e, const QString& fallbackFile);
int errorLine(const std::exception& e, int fallbackLine);

// The four-line entry: "[Error]" + stamp, "[报错内容]" + text,
// "[报错源文件位置]" + file, "[报错源码行数]" + line; each line ends in "\n".
QString errorEntry(const QString& stamp, const QString& text, const QString& file, int line);
// The three-line entry without the "[Error]" line.
QString errorEntry3(const QString& text, const QString& file, int line);

// A trace of the failure for the error stream: type, text, site.
QString traceText(const std::exception& e);
// Writes traceText(e) and a line break to standard error in one write.
void printTrace(const std::exception& e);

}  // namespace common

#define FOLVANE_FAIL(text) throw ::common::Failure((text), __FILE__, __LINE__)
