// The stop: it ends exactly the program runs the page started, at once, and
// the worker then completes like after a normal end of the program.
#include "pagefixture.h"

#include "runregistry.h"
#include "pdfkit.h"
#include "runThread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

// Waits (generously) until the fake wrote its pid file.
long waitForPid(const QString& file) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        PageTest::settle();  // what the worker sent before the start is shown
        if (const long pid = pidIn(file))
            return pid;
        QThread::msleep(10);
    }
    return 0;
}

// A killed process is gone once the system has delivered the signal.
bool endsSoon(long pid) {
    QElapsedTimer clock;
    clock.start();
    while (alive(pid) && clock.elapsed() < 10000)
        QThread::msleep(5);
    return !alive(pid);
}

}  // namespace

TEST_F(PageTest, StopEndsTheRunsProcessesAndTheWorkerCompletesGreen) {
    standardFolders();
    qputenv("FAKESIFT", "child");
    page().StartDividerHuntBtn->click();
    const long leader = waitForPid(path("fake.pid"));
    const long child = waitForPid(path("child.pid"));
    ASSERT_GT(leader, 0);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(alive(leader));
    EXPECT_TRUE(alive(child));
    // Both lead or share the run's own group, not ours.
    EXPECT_NE(getpgid(leader), getpgrp());
    EXPECT_EQ(getpgid(child), leader);
    EXPECT_FALSE(idle());

    boxes->answers = {true};
    page().endBtn->click();
    // The signals are sent when the stop returns, before any event runs.
    EXPECT_TRUE(endsSoon(leader));
    EXPECT_TRUE(endsSoon(child));
    EXPECT_EQ(log(), u8("执行隔页exe\n停止成功"));
    EXPECT_TRUE(idle());

    waitForWorkers();
    EXPECT_EQ(log(), u8("执行隔页exe\n停止成功") + path("src") + "\n" + path("pics") + "\n7\n19\n" + u8("crlf\nlone\n中文行\nlast") +
                         u8("执行完成"));
    EXPECT_EQ(frame(), "green");
    EXPECT_TRUE(idle());
    EXPECT_EQ(host->callCount(plinth::ScriptedHost::Op::FunctionLog), 1);
}

TEST_F(PageTest, StopWithNothingRunning) {
    boxes->answers = {true};
    page().endBtn->setEnabled(true);
    page().endBtn->click();
    EXPECT_EQ(log(), u8("停止成功"));
    EXPECT_TRUE(idle());
    EXPECT_EQ(events, QStringList({"reload"}));
}

TEST_F(PageTest, SameNamedProgramThePageDidNotStartSurvives) {
    mkdir("other");
    ASSERT_TRUE(QFile::copy(fakeProgram(), path("other/sheetsift")));
    QFile::setPermissions(path("other/sheetsift"), QFile::permissions(fakeProgram()));
    QProcess stranger;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FAKESIFT", "sleep");
    stranger.setProcessEnvironment(env);
    stranger.setWorkingDirectory(path("other"));
    stranger.start(path("other/sheetsift"), QStringList());
    ASSERT_TRUE(stranger.waitForStarted());
    const long strangerPid = waitForPid(path("other/fake.pid"));

    // The page runs the same-named program too.
    page().sheetsiftPath = path("other/sheetsift");
    standardFolders();
    qputenv("FAKESIFT", "sleep");
    page().StartDividerHuntBtn->click();
    const long ours = waitForPid(path("fake.pid"));
    ASSERT_GT(ours, 0);
    page().stopCut();
    EXPECT_TRUE(endsSoon(ours));
    EXPECT_TRUE(alive(strangerPid));
    waitForWorkers();
    EXPECT_EQ(frame(), "green");
    stranger.kill();
    stranger.waitForFinished();
}

TEST_F(PageTest, StartRightAfterAStopRunsWhileTheEarlierWorkerCompletes) {
    standardFolders();
    qputenv("FAKESIFT", "sleep");
    page().StartDividerHuntBtn->click();
    ASSERT_GT(waitForPid(path("fake.pid")), 0);
    DividerHunt::runThread* first = page().thread1;
    page().stopCut();
    // Started again before the first worker's signals have been handled.
    qputenv("FAKESIFT", "silent");
    page().StartDividerHuntBtn->click();
    EXPECT_NE(page().thread1, first);
    waitForWorkers();
    settle();
    EXPECT_EQ(frame(), "green");
    EXPECT_TRUE(idle());
    EXPECT_EQ(host->callCount(plinth::ScriptedHost::Op::FunctionLog), 2);
    EXPECT_TRUE(log().endsWith(u8("执行完成")));
}

TEST_F(PageTest, EarlierGiveUpDoesNotWaitForANewerRun) {
    // The first run gives up (no program); the second runs until stopped.
    standardFolders();
    page().sheetsiftPath = path("none");
    page().StartDividerHuntBtn->click();
    while (!page().thread1->isFinished())
        QThread::msleep(5);
    // Its thread1_signal is still queued when the next run starts.
    page().sheetsiftPath = fakeProgram();
    qputenv("FAKESIFT", "sleep");
    page().reload1();
    page().StartDividerHuntBtn->click();
    ASSERT_GT(waitForPid(path("fake.pid")), 0);  // handles the queued give-up meanwhile
    EXPECT_FALSE(page().thread1->isFinished());
    page().stopCut();
    waitForWorkers();
    EXPECT_EQ(frame(), "green");
}

TEST_F(PageTest, RunStoppedBeforeItsProgramStartsDoesNotStartIt) {
    DividerHunt::RunRegistry runs;
    const int64_t run = runs.enroll();
    runs.killAll();
    const DividerHunt::ProgramOutcome outcome = runs.runToEnd(run, fakeProgram(), {"a"});
    EXPECT_FALSE(outcome.failed);
    EXPECT_TRUE(outcome.output.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("fake.ran")));
    runs.leave(run);
    // A later run starts as usual.
    const int64_t next = runs.enroll();
    EXPECT_EQ(runs.runToEnd(next, fakeProgram(), {"a"}).output, "a\ncrlf\r\nlone\r\xe4\xb8\xad\xe6\x96\x87\xe8\xa1\x8c\nlast");
}

TEST_F(PageTest, OutputLines) {
    EXPECT_EQ(DividerHunt::outputLines("a\r\nb\rc\nd"), QStringList({"a\n", "b\n", "c\n", "d"}));
    EXPECT_EQ(DividerHunt::outputLines("\r\r\n\n"), QStringList({"\n", "\n", "\n"}));
    EXPECT_EQ(DividerHunt::outputLines(""), QStringList());
    EXPECT_EQ(DividerHunt::outputLines("x\r"), QStringList({"x\n"}));
}

TEST_F(PageTest, ClosingPageEndsItsRuns) {
    standardFolders();
    qputenv("FAKESIFT", "sleep");
    page().StartDividerHuntBtn->click();
    const long pid = waitForPid(path("fake.pid"));
    ASSERT_GT(pid, 0);
    page_.reset();
    EXPECT_TRUE(endsSoon(pid));
}

namespace {

// Processes running this program file in this working folder (tests run
// side by side), with their process groups.
std::vector<std::pair<long, long>> processesOf(const QString& program) {
    const QString here = QDir::current().canonicalPath();
    std::vector<std::pair<long, long>> found;
    const QString target = QFileInfo(program).canonicalFilePath();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const long pid = entry.toLong(&number);
        if (!number || !alive(pid) || QFileInfo("/proc/" + entry + "/exe").symLinkTarget() != target ||
            QFileInfo("/proc/" + entry + "/cwd").symLinkTarget() != here)
            continue;
        found.emplace_back(pid, long(getpgid(pid_t(pid))));
    }
    return found;
}

}  // namespace

TEST_F(PageTest, StopEndsARealRunWithItsWorkerProcesses) {
    namespace pk = sheetsift::pdfkit;
    mkdir("src");
    const std::vector<pk::Page> pages(3000, pk::filledPage(595, 842, 255, 255, 255));
    pk::save(path("src/a.pdf"), pages);
    pk::save(path("src/b.pdf"), pages);
    mkdir("pics");
    page().sheetsiftPath = DividerHunt::defaultSheetsiftPath();
    page().OldPdfPathEdit->setText(path("src"));
    page().savaOnePdfEdit->setText(path("pics"));
    page().processNumberEdit->setText("2");
    page().StartDividerHuntBtn->click();

    // The main process and its two workers, all in one group of their own.
    std::vector<std::pair<long, long>> before;
    QElapsedTimer clock;
    clock.start();
    while (before.size() < 3 && clock.elapsed() < 20000 && !page().thread1->isFinished()) {
        settle();
        before = processesOf(page().sheetsiftPath);
    }
    ASSERT_EQ(before.size(), 3u) << "the run ended before its workers were seen";
    for (const auto& [pid, group] : before) {
        EXPECT_EQ(group, before[0].second);
        EXPECT_NE(group, long(getpgrp()));
    }
    for (const auto& [pid, group] : before)
        std::printf("before the stop: pid %ld, group %ld, test's group %ld\n", pid, group, long(getpgrp()));
    page().stopCut();
    for (const auto& [pid, group] : before)
        EXPECT_TRUE(endsSoon(pid)) << pid;
    std::printf("after the stop: %d processes of the program\n", int(processesOf(page().sheetsiftPath).size()));
    EXPECT_TRUE(processesOf(page().sheetsiftPath).empty());
    waitForWorkers();
    EXPECT_EQ(frame(), "green");
    EXPECT_TRUE(log().startsWith(u8("执行隔页exe\n停止成功"))) << log();
    EXPECT_TRUE(log().endsWith(u8("执行完成")));
    EXPECT_EQ(host->callCount(plinth::ScriptedHost::Op::FunctionLog), 1);
}
