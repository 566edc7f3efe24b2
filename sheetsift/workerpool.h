#pragma once
// The pool of worker processes: one process per task, tasks started in the
// order of submission, at most `size` alive at once.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace sheetsift {

// The status of a worker whose task failed and that reported it itself.
constexpr int kTaskFailedStatus = 3;

struct WorkerEnd {
    size_t task = 0;
    bool normal = true;     // ended by itself with status 0
    bool reported = false;  // ended with kTaskFailedStatus
    QString what;           // how it ended otherwise
};

// Starts and reaps workers; the pool decides when.
class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts the worker of task `task`; throws common::Failure when it cannot.
    virtual void start(size_t task, const QStringList& workerArgs) = 0;
    // Waits until one started worker has ended.
    virtual WorkerEnd waitAny() = 0;
};

// Runs every task; `failed` hears of a task whose worker could not start or
// ended abnormally (it could not report that itself). Returns how many tasks
// failed, reported ones included.
size_t runPool(const std::vector<QStringList>& workerArgs, int size, Launcher& launcher,
             const std::function<void(size_t task, const QString& text)>& failed);

// Workers are this executable started again with this switch first.
extern const char* const kWorkerSwitch;

// The launcher of real worker processes of this executable. On Linux each
// worker dies with the main process; on Windows a job object ends them when
// the main process ends.
std::unique_ptr<Launcher> processLauncher();

// Puts the main process at the head of its own process group (workers
// inherit it), so stopping the group stops the whole run.
void leadProcessGroup();

// In a worker: die with the parent `parentPid`, and end at once when it is
// already gone.
void bindToParent(long long parentPid);
long long currentPid();

}  // namespace sheetsift
