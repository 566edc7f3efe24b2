#pragma once
// The separator finder runs a page started, and the way to end them. Each
// run's program starts directly (no shell, no added quotes) in a process
// group of its own (Windows: a job object that kills on close), from our
// working folder, with the null device as its input and its error output
// passed through; the run stays in the page's registry until its program
// has ended. The stop ends exactly those groups, never processes found by
// name, so a program of the same name that the page did not start lives on.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <mutex>

namespace DividerHunt {

// What one program run gave: the bytes of its standard output, or the text
// of the failure that stopped it from starting or from being read. An end
// by a signal or by the stop is an ordinary end.
struct ProgramOutcome {
    bool failed = false;
    QString error;
    QByteArray output;
    // The program ended by itself with a status other than 0: some PDFs
    // were not done.
    bool pdfsFailed = false;
};

class RunRegistry {
public:
    RunRegistry() = default;
    RunRegistry(const RunRegistry&) = delete;
    RunRegistry& operator=(const RunRegistry&) = delete;
    ~RunRegistry();

    // A run joins before its worker starts and leaves when the worker ends.
    int64_t enroll();
    void leave(int64_t run);

    // Starts the program for the run and blocks until it has ended. A run
    // that was stopped before its program started does not start it and
    // gives an empty output.
    ProgramOutcome runToEnd(int64_t run, const QString& program, const QStringList& args);

    // Kills the process group of every enrolled run whose program still
    // runs, and marks every enrolled run stopped. Synchronous. Throws
    // common::Failure when the system refuses a kill.
    void killAll();

private:
    struct Entry {
        bool stopped = false;
        intptr_t group = 0;  // process group (Windows: job handle); 0 while none runs
    };
    bool attach(int64_t run, intptr_t group);  // false: stopped meanwhile
    void detach(int64_t run);

    std::mutex lock_;
    int64_t next_ = 1;
    std::map<int64_t, Entry> runs_;
};

// The program's output as shown lines: decoded from the system's code page,
// every line end (CR LF, a lone CR, LF) made "\n" and kept with its line.
QStringList outputLines(const QByteArray& output);

}  // namespace DividerHunt
