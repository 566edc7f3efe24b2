#include "runregistry.h"

#include "failure.h"
#include "osfile.h"
#include "textfile.h"

#include <QDir>
#include <QProcess>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace DividerHunt {

namespace {

// A process that leads a group of its own from before its program runs, so
// the program's helpers are in the group too.
class GroupProcess : public QProcess {
public:
#ifdef _WIN32
    GroupProcess() {
        // Started suspended: it joins its job before it can start anything.
        setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* a) {
            a->flags |= CREATE_SUSPENDED;
        });
    }
#else
protected:
    // setpgid(0, 0) runs in the child before the program is loaded and makes the group's number
    // equal to the child's process id. That is why runToEnd() can use processId() as the group.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    void setupChildProcess() override { ::setpgid(0, 0); }
    QT_WARNING_POP
#endif
};

#ifdef _WIN32
// A job that kills its processes when its last handle closes; the process
// joins it and is then let run. Null when the system refuses.
HANDLE jobFor(GroupProcess& proc) {
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const auto* info = proc.pid();
    QT_WARNING_POP
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        // The process must be in the job before ResumeThread, or a helper it starts early could
        // stay outside.
        if (!info || !AssignProcessToJobObject(job, info->hProcess)) {
            CloseHandle(job);
            job = nullptr;
        }
    }
    // Let it run in any case; without a job it cannot be stopped.
    if (info)
        ResumeThread(info->hThread);
    return job;
}
#endif

}  // namespace

RunRegistry::~RunRegistry() = default;

int64_t RunRegistry::enroll() {
    std::lock_guard<std::mutex> hold(lock_);
    const int64_t run = next_++;
    runs_[run] = Entry{};
    return run;
}

void RunRegistry::leave(int64_t run) {
    std::lock_guard<std::mutex> hold(lock_);
    runs_.erase(run);
}

// False means the run was stopped or is no longer enrolled; the caller must then kill the group
// itself, as killAll() never saw it.
bool RunRegistry::attach(int64_t run, intptr_t group) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = runs_.find(run);
    if (it == runs_.end() || it->second.stopped)
        return false;
    it->second.group = group;
    return true;
}

void RunRegistry::detach(int64_t run) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = runs_.find(run);
    if (it != runs_.end())
        it->second.group = 0;
}

ProgramOutcome RunRegistry::runToEnd(int64_t run, const QString& program, const QStringList& args) {
    ProgramOutcome outcome;
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = runs_.find(run);
        if (it != runs_.end() && it->second.stopped)
            return outcome;
    }
    GroupProcess proc;
    proc.setWorkingDirectory(QDir::currentPath());
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc.start(program, args, QIODevice::ReadOnly);
    if (!proc.waitForStarted(-1)) {
        outcome.failed = true;
        outcome.error = proc.errorString();
        return outcome;
    }
#ifdef _WIN32
    HANDLE job = jobFor(proc);
    const intptr_t group = reinterpret_cast<intptr_t>(job);
#else
    const intptr_t group = proc.processId();
#endif
    if (!attach(run, group)) {
        // Stopped while it started.
#ifdef _WIN32
        if (job)
            TerminateJobObject(job, 1);
#else
        ::kill(-pid_t(group), SIGKILL);
#endif
    }
    proc.waitForFinished(-1);
    detach(run);
    bool stopped = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto it = runs_.find(run);
        stopped = it != runs_.end() && it->second.stopped;
    }
    // A stopped job's processes end with status 1 on Windows.
    outcome.pdfsFailed = !stopped && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() != 0;
#ifdef _WIN32
    if (job)
        CloseHandle(job);
#endif
    outcome.output = proc.readAllStandardOutput();
    if (proc.error() == QProcess::ReadError || proc.error() == QProcess::FailedToStart) {
        outcome.failed = true;
        outcome.error = proc.errorString();
    }
    return outcome;
}

void RunRegistry::killAll() {
    std::lock_guard<std::mutex> hold(lock_);
    QString refused;
    for (auto& [run, entry] : runs_) {
        // Set even when no group is attached yet: a run just starting its program then finds the
        // mark in attach().
        entry.stopped = true;
        if (!entry.group)
            continue;
#ifdef _WIN32
        if (!TerminateJobObject(reinterpret_cast<HANDLE>(entry.group), 1))
            refused = QStringLiteral("TerminateJobObject failed: %1").arg(GetLastError());
#else
        // A group whose processes have all ended already is no failure.
        if (::kill(-pid_t(entry.group), SIGKILL) != 0 && errno != ESRCH)
            refused = common::osErrorText(errno, QString::number(entry.group));
#endif
    }
    // Thrown only after the loop, so one refusal does not spare the remaining runs. The last
    // refusal is the one reported.
    if (!refused.isEmpty())
        FOLVANE_FAIL(refused);
}

// Ends a line at "\r\n", "\n" or a lone "\r" and gives each ended line one "\n": "a\r\nb\rc"
// becomes "a\n", "b\n" and "c". A last line without an ending keeps none.
QStringList outputLines(const QByteArray& output) {
    const QString text = common::decodeLocal(output);
    QStringList lines;
    QString line;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            line += QLatin1Char('\n');
            lines << line;
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

}  // namespace DividerHunt
