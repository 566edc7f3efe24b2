// The pool of worker processes: its size and order, and that a killed run
// leaves no worker behind and resumes on the next run.
#include "mainroutine.h"
#include "runhelp.h"
#include "workerpool.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

using namespace sheetsift;

namespace {

// Records what the pool starts; workers end oldest first.
class FakeLauncher : public Launcher {
public:
    void start(size_t task, const QStringList& args) override {
        started.push_back(task);
        startedArgs.push_back(args);
        running.push_back(task);
        maxAlive = std::max(maxAlive, int(running.size()));
    }
    // Takes the front of the deque, so with tasks 0 and 1 running it ends 0 first. The deque must
    // not be empty: a pool that waits with nothing started would read a front element that does
    // not exist.
    WorkerEnd waitAny() override {
        WorkerEnd end;
        end.task = running.front();
        running.pop_front();
        if (end.task == crashTask) {
            end.normal = false;
            end.what = u8("工作进程异常结束（信号 11）");
        }
        return end;
    }
    std::vector<size_t> started;
    std::vector<QStringList> startedArgs;
    std::deque<size_t> running;
    int maxAlive = 0;
    // The largest size_t matches no task index, so no worker dies unless a test sets this.
    size_t crashTask = size_t(-1);
};

// Runs the main routine in-process inside the scratch folder.
int runIn(const Scratch& s, const QStringList& args, Launcher& launcher) {
    // The current folder belongs to the whole process, so it is put back afterwards; otherwise
    // later tests would start in this scratch folder. Changing it is what makes the relative
    // ./logging land there.
    const QString before = QDir::currentPath();
    QDir::setCurrent(s.path(""));
    const int status = runMain(args, &launcher);
    QDir::setCurrent(before);
    return status;
}

}  // namespace

TEST(Pool, SizeIsTheSmallerOfPdfsAndCount) {
    const struct { int pdfs; const char* count; int alive; } cases[] = {
        {3, "8", 3}, {5, "2", 2}, {4, "4", 4}, {1, " 16 ", 1},
    };
    for (const auto& c : cases) {
        Scratch s;
        for (int i = 0; i < c.pdfs; ++i)
            s.pdf(QString("src/p%1.pdf").arg(i), pagesOf(1, 255, 255, 255));
        FakeLauncher fake;
        EXPECT_EQ(runIn(s, {s.src(), s.pics(), c.count, "19"}, fake), 0);
        EXPECT_EQ(fake.maxAlive, c.alive) << c.pdfs << " PDFs, count " << c.count;
        ASSERT_EQ(int(fake.started.size()), c.pdfs);
        const QStringList listed = findPdfs(s.src());
        for (size_t i = 0; i < fake.started.size(); ++i) {
            EXPECT_EQ(fake.started[i], i);  // submission order
            const QStringList& a = fake.startedArgs[i];
            ASSERT_EQ(a.size(), 8);
            EXPECT_EQ(a[0], kWorkerSwitch);
            EXPECT_EQ(a[2], listed[int(i)]);
            EXPECT_EQ(a[3], s.pics());
            EXPECT_EQ(a[6], "19");
            EXPECT_EQ(a[7], s.src());  // the source tree, which a reset never touches
        }
    }
}

TEST(Pool, WorkerThatDiesIsReported) {
    Scratch s;
    s.pdf("src/only.pdf", pagesOf(1, 255, 255, 255));
    FakeLauncher fake;
    fake.crashTask = 0;
    runIn(s, {s.src(), s.pics(), "2", "19"}, fake);
    const QStringList errors = logLines(s.errorLog());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(s.src() + u8("/only.pdf处理失败：工作进程异常结束（信号 11）。处理时间为 ：")));
}

// Processes whose command line mentions `marker`.
static int processesMentioning(const QString& marker) {
    int n = 0;
    QDirIterator it("/proc");
    const QByteArray m = marker.toUtf8();
    while (it.hasNext()) {
        it.next();
        bool digits = false;
        it.fileName().toInt(&digits);
        if (!digits)
            continue;
        // A process may end between the listing and this open; it then simply isn't counted. A
        // zombie has an empty cmdline, so it isn't counted either.
        QFile f(it.filePath() + "/cmdline");
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(m))
            ++n;
    }
    return n;
}

// The highest picture a killed run finished writing.
static int highestWholePicture(const QString& folder) {
    int n = 0;
    for (const QString& name : sortedEntries(folder)) {
        QFile f(folder + "/" + name);
        // FF D9 is the JPEG end marker. A picture cut short by the kill lacks it and is passed
        // over, so 0012.jpg whole and 0013.jpg cut give 12.
        if (f.open(QIODevice::ReadOnly) && f.readAll().endsWith("\xFF\xD9"))
            n = std::max(n, name.section('.', 0, 0).toInt());
    }
    return n;
}

TEST(Pool, KilledRunLeavesNoWorkerAndResumes) {
    Scratch s;
    const int pages = 150;
    for (int i = 0; i < 3; ++i)
        s.pdf(QString("src/k%1.pdf").arg(i), pagesOf(pages, 200, 40, 40));
    // start() returns without waiting, which leaves the run alive to be killed below.
    const pid_t main = s.start({s.src(), s.pics(), "3", "19"}, "first.txt");
    // Wait until every worker has written a few pictures.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Reaching the deadline is no failure in itself; the checks after the loop report a run that
    // never got going.
    while (std::chrono::steady_clock::now() < deadline) {
        int ready = 0;
        for (int i = 0; i < 3; ++i)
            ready += sortedEntries(s.pics() + QString("/k%1").arg(i)).size() >= 5;
        if (ready == 3)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The source path sits in the scratch folder and is an argument of the main process as well as
    // of the workers, so it identifies this run's processes.
    EXPECT_EQ(processesMentioning(s.src()), 4);  // the main process and three workers
    ASSERT_EQ(kill(main, SIGKILL), 0);
    int status = 0;
    // Only the main process is a child of the test and can be waited for. Its workers have to be
    // polled for, at most 100 times with 20 ms between, about two seconds.
    waitpid(main, &status, 0);
    int left = -1;
    for (int tries = 0; tries < 100 && left != 0; ++tries) {
        left = processesMentioning(s.src());
        if (left)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(left, 0);

    int resumeAt[3];
    for (int i = 0; i < 3; ++i) {
        resumeAt[i] = highestWholePicture(s.pics() + QString("/k%1").arg(i));
        EXPECT_GE(resumeAt[i], 5);
        // A value of 150 would mean the worker had finished before the kill, leaving nothing to
        // resume.
        EXPECT_LT(resumeAt[i], pages);
    }
    // runLog() returns the first log whose name fits, so the killed run's log has to go before the
    // rerun.
    s.clearLogs();
    const RunResult again = s.run({s.src(), s.pics(), "3", "19"});
    EXPECT_TRUE(again.out.last().startsWith(u8("结束时间：")));
    const QStringList log = logLines(s.runLog());
    for (int i = 0; i < 3; ++i) {
        const QString folder = s.pics() + QString("/k%1").arg(i);
        // The rerun's first tested page follows the highest picture kept.
        const int first = log.indexOf(QRegularExpression(QRegularExpression::escape(folder) + "/\\d+\\.jpg .*"));
        ASSERT_GE(first, 0);
        EXPECT_TRUE(log[first].startsWith(folder + "/" + QString("%1.jpg").arg(resumeAt[i] + 1, 4, 10, QChar('0'))))
            << log[first].toStdString();
        // Each page is filled with 200, 40, 40, a spread of 160 against the threshold 19, so each
        // one yields a picture. A total of 150 shows that the resume left no gap.
        EXPECT_EQ(sortedEntries(folder).size(), pages);
    }
}
