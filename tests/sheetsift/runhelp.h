#pragma once
// Running the sheetsift program in a scratch working folder, and reading
// what it left there.
#include "pdfkit.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <ostream>

// Readable failure messages for texts.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

struct RunResult {
    int status = -1;
    QStringList out;  // standard output, line by line
    QString err;
};

class Scratch {
public:
    Scratch();
    QString path(const QString& rel) const;  // inside the scratch folder
    QString src() const { return path("src"); }
    QString pics() const { return path("pics"); }
    void mkdir(const QString& rel) const;
    void touch(const QString& rel, const QByteArray& bytes = {}) const;
    void pdf(const QString& rel, const std::vector<sheetsift::pdfkit::Page>& pages) const;

    // Runs sheetsift with these arguments, the scratch folder as working folder.
    RunResult run(const QStringList& args) const;
    // Starts it without waiting; output goes to files in the scratch folder.
    pid_t start(const QStringList& args, const QString& outFile) const;

    // The text of the only run log / error log ("" when there is none).
    QString runLog() const;
    QString errorLog() const;
    QStringList logFiles() const;
    void clearLogs() const;

private:
    QTemporaryDir dir_;
};

QString u8(const char* utf8);
QStringList sortedEntries(const QString& folder);
// Pages of one colour, 595 x 842.
std::vector<sheetsift::pdfkit::Page> pagesOf(int count, int r, int g, int b);
// The lines of a log text (CR LF line ends).
QStringList logLines(const QString& text);
// Width and height from a JPEG's frame header, {0, 0} when none.
std::pair<int, int> jpegSize(const QByteArray& jpeg);
QByteArray readAll(const QString& path);
