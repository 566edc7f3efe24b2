/*
 * Runs a list of tasks as separate worker processes, a limited number at a time, and reports how
 * each one ended. runPool holds the platform-independent scheduling and talks to a Launcher that
 * starts a process and waits for one to finish. The POSIX launcher uses fork, execv and waitpid,
 * the Windows one CreateProcessW and a job object; both start the program's own executable again
 * with the task's arguments. Ending workers along with their parent is done by bindToParent on
 * Linux and by the job object on Windows.
 */
#include "workerpool.h"

#include "failure.h"

#include <cerrno>
#include <cstring>
#include <map>

#ifdef _WIN32
#include <QRegularExpression>
#include <vector>
#include <windows.h>
#else
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace sheetsift {

const char* const kWorkerSwitch = "--sheetsift-worker";

// Returns the number of tasks that failed, whether at the start or while running. size must be at
// least 1, as nothing else moves next forward. With 5 tasks and size 2, tasks 0 and 1 start
// together and each end makes room for one more. An error thrown by waitAny is passed on to the
// caller.
size_t runPool(const std::vector<QStringList>& workerArgs, int size, Launcher& launcher,
               const std::function<void(size_t, const QString&)>& failed) {
    size_t next = 0;
    size_t failures = 0;
    int alive = 0;
    while (next < workerArgs.size() || alive > 0) {
        while (alive < size && next < workerArgs.size()) {
            // Advanced before the start, so a task that cannot be launched is reported once and
            // not tried again.
            const size_t task = next++;
            try {
                launcher.start(task, workerArgs[task]);
                ++alive;
            } catch (const std::exception& e) {
                common::printTrace(e);
                ++failures;
                failed(task, common::errorText(e));
            }
        }
        // Waiting without a running worker has nothing to return, so the loop condition decides
        // instead.
        if (alive == 0)
            continue;
        const WorkerEnd end = launcher.waitAny();
        --alive;
        if (!end.normal) {
            ++failures;
            // A worker that reported its own failure is counted, but failed is not called a second
            // time for it.
            if (!end.reported)
                failed(end.task, end.what);
        }
    }
    return failures;
}

#ifndef _WIN32

static QString selfExe() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        FOLVANE_FAIL(QStringLiteral("无法取得程序路径：%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // readlink adds no terminating zero, so the length has to come from n.
    return QString::fromUtf8(buf, int(n));
}

namespace {

class PosixLauncher : public Launcher {
public:
    PosixLauncher() : exe_(selfExe().toUtf8()) {}

    void start(size_t task, const QStringList& workerArgs) override {
        // These byte arrays own the strings that argv points to. The vector is complete before the
        // first pointer is taken and lives until execv has copied them.
        std::vector<QByteArray> bytes{exe_};
        for (const QString& a : workerArgs)
            bytes.push_back(a.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        // Everything that allocates is done before the fork; the child just calls execv and _exit,
        // which are allowed even if the parent has other threads.
        const pid_t pid = ::fork();
        if (pid < 0)
            FOLVANE_FAIL(QStringLiteral("无法启动工作进程：%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        // execv returns only on failure. _exit then skips the exit handlers and stdio buffers
        // copied from the parent, and waitAny sees exit code 127.
        if (pid == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // A worker that has already ended stays a zombie until waitpid collects it, so recording
        // it after the fork loses nothing.
        alive_[pid] = task;
    }

    // Blocks until one of the started workers ends. At least one must be running, or waitpid fails
    // and this throws.
    WorkerEnd waitAny() override {
        for (;;) {
            int status = 0;
            const pid_t pid = ::waitpid(-1, &status, 0);
            if (pid < 0) {
                // A signal handler interrupted the wait; no child has ended, so wait again.
                if (errno == EINTR)
                    continue;
                FOLVANE_FAIL(QStringLiteral("等待工作进程失败：%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            }
            const auto it = alive_.find(pid);
            // waitpid(-1) collects any child of the process, including ones not started here;
            // those are skipped.
            if (it == alive_.end())
                continue;
            WorkerEnd end;
            end.task = it->second;
            alive_.erase(it);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return end;
            end.normal = false;
            // A worker killed by a signal had no chance to report, so this holds for a regular
            // exit with the agreed status alone.
            end.reported = WIFEXITED(status) && WEXITSTATUS(status) == kTaskFailedStatus;
            end.what = WIFSIGNALED(status)
                           ? QStringLiteral("工作进程异常结束（信号 %1）").arg(WTERMSIG(status))
                           : QStringLiteral("工作进程异常结束（退出码 %1）").arg(WEXITSTATUS(status));
            return end;
        }
    }

private:
    QByteArray exe_;
    std::map<pid_t, size_t> alive_;
};

}  // namespace

std::unique_ptr<Launcher> processLauncher() { return std::make_unique<PosixLauncher>(); }

// Workers started afterwards inherit the group, so one signal sent to it reaches them along with
// this process.
void leadProcessGroup() {
    // Fails harmlessly when the process already leads a group or session.
    ::setpgid(0, 0);
}

// Called in the worker, with the id of the process that started it. The kernel sends the signal
// when the thread that forked the worker ends, so that thread has to outlive its workers.
void bindToParent(long long parentPid) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before the request took effect.
    if (static_cast<long long>(::getppid()) != parentPid)
        ::_exit(1);
}

long long currentPid() { return static_cast<long long>(::getpid()); }

#else  // _WIN32

static QString selfExe() {
    std::wstring buf(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    // A result equal to the buffer size means the path was cut off.
    if (n == 0 || n >= buf.size())
        FOLVANE_FAIL(QStringLiteral("无法取得程序路径"));
    return QString::fromWCharArray(buf.data(), int(n));
}

// One argument quoted the way CommandLineToArgvW reads it back.
static QString quoteArg(const QString& a) {
    // An empty argument needs quotes too, or it would vanish from the command line.
    if (!a.isEmpty() && !a.contains(QRegularExpression(QStringLiteral("[ \t\n\v\"]"))))
        return a;
    QString out = QStringLiteral("\"");
    int slashes = 0;
    for (const QChar c : a) {
        if (c == QLatin1Char('\\')) {
            ++slashes;
            continue;
        }
        // Backslashes are special only in front of a quote: n of them become 2n, plus one to
        // escape the quote itself. One backslash and a quote turn into three backslashes and a
        // quote.
        if (c == QLatin1Char('"'))
            out += QString(slashes * 2 + 1, QLatin1Char('\\'));
        else
            out += QString(slashes, QLatin1Char('\\'));
        slashes = 0;
        out += c;
    }
    out += QString(slashes * 2, QLatin1Char('\\'));
    out += QLatin1Char('"');
    return out;
}

namespace {

class WindowsLauncher : public Launcher {
public:
    WindowsLauncher() : exe_(selfExe()) {
        job_ = CreateJobObjectW(nullptr, nullptr);
        if (!job_)
            FOLVANE_FAIL(QStringLiteral("无法创建作业对象"));
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
        // Ends the processes in the job as soon as its last handle is closed.
        info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &info, sizeof info);
        // The handle stays open for the life of the main process; when the
        // process ends, the system closes it and ends every worker.
    }

    void start(size_t task, const QStringList& workerArgs) override {
        QString line = quoteArg(exe_);
        for (const QString& a : workerArgs)
            line += QLatin1Char(' ') + quoteArg(a);
        // Kept in a local string because CreateProcessW may write to the command line buffer.
        std::wstring cmd = line.toStdWString();
        std::wstring app = exe_.toStdWString();
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // The worker starts suspended so that it joins the job before running any code; processes
        // it starts itself then belong to the job as well.
        if (!CreateProcessW(app.c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                            &si, &pi))
            FOLVANE_FAIL(QStringLiteral("无法启动工作进程（错误 %1）").arg(GetLastError()));
        AssignProcessToJobObject(job_, pi.hProcess);
        ResumeThread(pi.hThread);
        CloseHandle(pi.hThread);
        // The process handle stays open for waiting and for the exit code; waitAny closes it.
        alive_.push_back({pi.hProcess, task});
    }

    WorkerEnd waitAny() override {
        for (;;) {
            // One call can wait on MAXIMUM_WAIT_OBJECTS (64) handles at most, so more workers are
            // checked in groups. With 100 alive the groups are 0 to 63 and 64 to 99.
            for (size_t from = 0; from < alive_.size(); from += MAXIMUM_WAIT_OBJECTS) {
                std::vector<HANDLE> handles;
                for (size_t i = from; i < alive_.size() && handles.size() < MAXIMUM_WAIT_OBJECTS; ++i)
                    handles.push_back(alive_[i].first);
                // With several groups each wait is cut to 50 ms, so that an end in another group
                // is noticed soon; a single group can wait without limit.
                const DWORD wait = alive_.size() > MAXIMUM_WAIT_OBJECTS ? 50 : INFINITE;
                const DWORD r = WaitForMultipleObjects(DWORD(handles.size()), handles.data(), FALSE, wait);
                if (r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + handles.size()) {
                    // The result counts within the group: 5 in the group that starts at 64 is
                    // worker 69.
                    const size_t i = from + (r - WAIT_OBJECT_0);
                    WorkerEnd end;
                    end.task = alive_[i].second;
                    DWORD code = 0;
                    GetExitCodeProcess(alive_[i].first, &code);
                    CloseHandle(alive_[i].first);
                    // Indices shift after this, so the function returns at once instead of going
                    // on with the scan.
                    alive_.erase(alive_.begin() + long(i));
                    if (code != 0) {
                        end.normal = false;
                        end.reported = code == DWORD(kTaskFailedStatus);
                        end.what = QStringLiteral("工作进程异常结束（退出码 %1）").arg(code);
                    }
                    return end;
                }
                if (r == WAIT_FAILED)
                    FOLVANE_FAIL(QStringLiteral("等待工作进程失败（错误 %1）").arg(GetLastError()));
            }
        }
    }

private:
    QString exe_;
    HANDLE job_ = nullptr;
    std::vector<std::pair<HANDLE, size_t>> alive_;
};

}  // namespace

std::unique_ptr<Launcher> processLauncher() { return std::make_unique<WindowsLauncher>(); }

void leadProcessGroup() {}

// Nothing to do here, because the launcher's job object ends the workers with the main process.
void bindToParent(long long) {}

long long currentPid() { return static_cast<long long>(GetCurrentProcessId()); }

#endif

}  // namespace sheetsift
