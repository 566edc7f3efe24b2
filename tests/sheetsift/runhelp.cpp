/*
 * Gives each test a scratch folder with src and pics in it, runs the real program there as a child
 * process and reads back what it leaves. start() launches the program with its output sent to
 * files and returns at once; run() builds on it, waits for the end and splits the output into
 * lines. Logs are found by the start of their name in the logging folder, so a test that runs the
 * program twice calls clearLogs() in between. The free functions list folders, build pages and
 * read pictures for the checks.
 */
#include "runhelp.h"

#include "fsutil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

QString u8(const char* utf8) { return QString::fromUtf8(utf8); }

Scratch::Scratch() {
    EXPECT_TRUE(dir_.isValid());
    mkdir("src");
    mkdir("pics");
}

QString Scratch::path(const QString& rel) const { return dir_.path() + "/" + rel; }

// A failed assertion returns from this function only, not from the calling test.
void Scratch::mkdir(const QString& rel) const { ASSERT_TRUE(QDir().mkpath(path(rel))); }

void Scratch::touch(const QString& rel, const QByteArray& bytes) const {
    sheetsift::writeWholeFile(path(rel), bytes);
}

void Scratch::pdf(const QString& rel, const std::vector<sheetsift::pdfkit::Page>& pages) const {
    sheetsift::pdfkit::save(path(rel), pages);
}

pid_t Scratch::start(const QStringList& args, const QString& outFile) const {
    const QByteArray exe = QByteArray(FOLVANE_BIN_DIR) + "/sheetsift";
    std::vector<QByteArray> bytes{exe};
    for (const QString& a : args)
        bytes.push_back(a.toUtf8());
    // The pointers refer to storage owned by bytes, so they are taken once it is complete, and it
    // must live until execv. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray cwd = dir_.path().toUtf8();
    const QByteArray out = path(outFile).toUtf8();
    const QByteArray err = path(outFile + ".err").toUtf8();
    const pid_t pid = fork();
    // All strings are built before the fork, leaving the child only system calls. _exit skips the
    // exit handlers and the buffered output copied from the test process.
    if (pid == 0) {
        if (chdir(cwd.constData()) != 0)
            _exit(126);
        const int o = open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

RunResult Scratch::run(const QStringList& args) const {
    const pid_t pid = start(args, "stdout.txt");
    RunResult r;
    int status = 0;
    waitpid(pid, &status, 0);
    // A run ended by a signal has no exit status and gives -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QString text = QString::fromUtf8(readAll(path("stdout.txt")));
    // Only the final newline is dropped, so empty lines that were printed stay visible: "a\n\n"
    // gives "a" and "".
    if (text.endsWith('\n'))
        text.chop(1);
    // Splitting an empty string would give one empty line, and tests expecting no output would
    // count 1.
    r.out = text.isEmpty() ? QStringList{} : text.split('\n');
    r.err = QString::fromUtf8(readAll(path("stdout.txt.err")));
    return r;
}

QStringList Scratch::logFiles() const { return sortedEntries(path("logging")); }

static QString logStarting(const Scratch& s, const QString& prefix) {
    for (const QString& name : s.logFiles())
        if (name.startsWith(prefix))
            return QString::fromUtf8(readAll(s.path("logging/" + name)));
    return {};
}

QString Scratch::runLog() const { return logStarting(*this, u8("底稿切分Pdf隔页运行日志_")); }
QString Scratch::errorLog() const { return logStarting(*this, u8("底稿切分Pdf隔页运行错误日志_")); }

void Scratch::clearLogs() const { QDir(path("logging")).removeRecursively(); }

QStringList sortedEntries(const QString& folder) {
    // Hidden and System bring in dot files and broken links, so leftovers of that kind show up in
    // comparisons. A missing folder gives an empty list.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<sheetsift::pdfkit::Page> pagesOf(int count, int r, int g, int b) {
    return std::vector<sheetsift::pdfkit::Page>(size_t(count), sheetsift::pdfkit::filledPage(595, 842, r, g, b));
}

QStringList logLines(const QString& text) {
    QStringList lines = text.split("\r\n");
    // Each log line ends with \r\n, so the split leaves an empty last item; for an empty log it is
    // the only one, and the result is an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::pair<int, int> jpegSize(const QByteArray& j) {
    // Starts after the two-byte start marker and hops from segment to segment until a frame header
    // turns up.
    for (int i = 2; i + 9 < j.size();) {
        if (uchar(j[i]) != 0xFF)
            return {0, 0};
        const uchar marker = uchar(j[i + 1]);
        const int len = (uchar(j[i + 2]) << 8) | uchar(j[i + 3]);
        // The header stores height before width, so the two are swapped on return. Bytes 03 7D
        // give 3 * 256 + 125 = 893.
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
            return {(uchar(j[i + 7]) << 8) | uchar(j[i + 8]), (uchar(j[i + 5]) << 8) | uchar(j[i + 6])};
        // The stored length includes its own two bytes but not the two of the marker.
        i += 2 + len;
    }
    return {0, 0};
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
