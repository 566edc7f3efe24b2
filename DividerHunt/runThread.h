#pragma once
// One run of the separator cutting page on a thread of its own: refuses PDF
// names with a blank before ".pdf", tests the folders, path lengths and the
// process count, records the run in "./database/cut_Pdf_Db.db", runs the
// separator finder program, shows its lines and sends usage record 315.
// It reads the page's inputs from the page's locked copy, reports only on
// the page's signals (queued to the GUI thread) and touches no widget. No
// failure leaves run(): one it meets outside its own handling ends the run
// red with the page idle, and the trace goes to standard error.
#include "DividerHuntForm.h"
#include "hostvalue.h"
#include "sqlitedb.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace DividerHunt {

class DividerHuntPic;
class RunRegistry;

class runThread : public QThread {
public:
    explicit runThread(DividerHuntPic* communication);
    ~runThread() override;

    DividerHuntPic* communication;
    int run_code = 1;
    plinth::Token token;
    QString user;
    QString urldb;
    QString OldFilePath, NewFilePath;
    QString process_count1;
    QString LightNum;
    QString endTime;

    // Set by the page before the start: the program, the processor count
    // and the page's run registry with this run's place in it.
    QString ExePath;
    std::function<int()> processorCount = DividerHuntForm::systemProcessorCount;
    std::shared_ptr<RunRegistry> runs;
    int64_t runId = 0;

    // Set just before thread1_signal, the last act of a run it gives up.
    std::atomic<bool> gaveUp{false};

    // Waits until the thread has finished (before the page deletes a worker
    // or resets after a give-up).
    void reap();

    void run() override;
    void checkSpace();
    void true_run();
    std::vector<sqlitedb::Row> get_url(const QString& urlName) const;

private:
    std::atomic<bool> ended_{false};
    void giveUp();
    void fail();
    void programFailure(const QString& text, int line);
    void sendUsageRecord();
};

// Where the build puts the separator finder program: "Function/sheetsift"
// (".exe" on Windows) in the folder of this library.
QString defaultSheetsiftPath();

}  // namespace DividerHunt
