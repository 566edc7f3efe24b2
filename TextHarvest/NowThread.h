#pragma once
// The recognition run of the picture recognition page: one thread per run.
// It checks the sign-in token, finds the separator pictures under the
// picture folder that have no result file yet, shrinks the oversized ones,
// cuts the list to the remaining count and hands the pictures to a pool of
// four threads. Each pool thread sends its picture to the recognition
// request, and saves a result as "<name without its last four characters>
// .json" beside the picture, counts it with the host and sends usage record
// 316. The run writes the recognition run log "./log/底稿OCR运行日志_<stamp>
// .txt" and reports to the page only by the page's signals.
//
// The pool threads share the remaining count, the go-on flag `code`, the
// lists and the log under one lock; a stop clears `code`, so pictures not
// yet tested are skipped and those in work finish and save. A failure
// inside one picture ends that picture only and leaves it without a result,
// so the next run finds it again.
#include "functionobject.h"
#include "hostvalue.h"
#include "sqlitedb.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace TextHarvest {

class OcrParameter;

// The local time as "%Y_%m_%d_%H_%M_%S", for the names of log files.
QString get_now();

// Creates "./log" (one level) when it is not there; raises common::Failure
// when it cannot.
void ensureLogFolder();

// The host behind an entry; raises plinth::HostError without one.
plinth::FunctionObject& hostOf(plinth::FunctionObject* entry);

class NowThread : public QThread {
    Q_OBJECT
public:
    // The waits of a run, in milliseconds: before each picture's tests, between
    // attempts of `retry` and between the account service's retries.
    struct Waits {
        int pictureMs = 600;
        int retryMinMs = 4000, retryMaxMs = 6000;
        int accountMinMs = 2000, accountMaxMs = 3000;
    };

    NowThread(const QString& user, const QString& root_path, OcrParameter* communication, int max_thread_number,
              const plinth::Token& token, plinth::FunctionObject* grandParent = nullptr);
    ~NowThread() override;

    void run() override;
    void trun_run();
    // Prints the number of recognitions the account lacks for the whole list.
    void AddOcrNum(int64_t num);
    // One picture, on a pool thread.
    void action(const QString& jpgFilePath);
    // `action` in up to five attempts with longer waits; ends after a result.
    void retry(const QString& jpgFilePath);
    void cut_jpg(const QString& pic_path);

    // The account service, directly: a recognition report to "commit", and
    // the remaining count from "commitocr" (stored in OCR_num and shown).
    // Both answer false when the endpoint table is missing, else true.
    bool checkToken();
    bool checkOcrNum();
    // The endpoint rows for urlName in the table at `urldb`.
    std::vector<sqlitedb::Row> get_url(const QString& urlName);

    // Clears `code`: pictures not yet tested are skipped.
    void requestStop();

    // Reads under the run's lock (tests and the page, after or during a run).
    plinth::HostAnswer ocrNum() const;
    plinth::HostAnswer codeValue() const;
    QStringList finishList() const;
    QStringList successList() const;
    int runFirstValue() const;

    Waits waits;
    // The folder "url.db" is derived from: this module's own, unless set.
    QString moduleFolder;

    // Set by the constructor, read by the run.
    QStringList FilePath_list;
    QString user;
    int max_thread_number;
    plinth::Token token;
    QString root_path;
    OcrParameter* communication;
    QString start_time;
    plinth::FunctionObject* grandParent;
    // Set by the page before the start.
    plinth::HostAnswer OCR_num = plinth::HostAnswer::fromNumber(0);
    QString OCRtoken;
    // Set by the run before the pool starts.
    QStringList file_list;
    QString loggin_name;
    // The report text of checkToken (nothing sets it).
    QString response_json;
    QString urldb;

private:
    enum class Outcome { Skipped, Empty, CloudError, Result };
    Outcome recognise(const QString& jpgFilePath, bool wholeReply, bool quiet);
    void appendLog(const QString& text);  // caller holds lock_
    void accountRetries(const QString& url, const QByteArray& body);
    void sleepMs(int ms) const;
    // Waits ms before a picture's tests; a stop ends the wait at once.
    void pauseUnlessStopped(int ms);
    int randomMs(int low, int high) const;

    mutable std::mutex lock_;
    std::condition_variable stopWake_;
    int runFirst = 1;
    int countShort_ = 0;  // pictures skipped because the count was used up
    plinth::HostAnswer code = plinth::HostAnswer::fromNumber(1);
    bool stopped_ = false;
    QStringList success_list;
    QStringList FinishList;
    QString endTime;
};

}  // namespace TextHarvest
