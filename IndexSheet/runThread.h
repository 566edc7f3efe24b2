#pragma once
// One run of the index table page, on its own thread.
//
// A build ("预览及修正") reads the recognition text table TB_OCR of
// "./database/txt_OCR.db", sorts it and writes the control workbook
// "文档处理控制表【基于OCR识别结果校验】_<stamp>.xlsx" into the chosen output
// folder, directly or through the catalogue matcher; the file appears whole or
// not at all. A completion ("文件处理结果预览") runs the index table builder's
// three passes on the last build's workbook. Each run appends its steps to
// "./log/底稿识别OCR数据库内容保存到Excel运行日志_<stamp>.txt", reports on the
// page's signals only, and sends at most one usage record (318). A failure
// ends the run with the error entry in the page's view and its trace in the
// run log; nothing escapes run().
#include "sqlitedb.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdint>
#include <exception>

namespace IndexSheet {

class OcrTable;

class RunThread : public QThread {
    Q_OBJECT
public:
    // Takes from the page, now: the catalogue's flattened texts and the
    // start time; a later hand-over never reaches this run.
    RunThread(OcrTable* communication, const QString& sender_text);
    ~RunThread() override;

    // TB_OCR, every row, sorted by filename then n_page (code points; equal
    // rows keep their order, empty values last). Throws sqlitedb::SqlError
    // when the table cannot be read.
    static sqlitedb::Result sql_excel();

    // The characters a Windows file name may not hold that occur in txt.
    static QStringList find_ilegal_character(const QString& txt);

    // The workbook a build writes: the folder and the file name joined, the
    // stamp's underscores dropped.
    static QString workbookPath(const QString& folder, const QString& start_time);

    OcrTable* const communication;
    const QString sender_text;
    QString name;        // the workbook; set before start, then by a build
    QString start_time;  // set by run
    QString file_name;   // the run log, relative to the working folder
    int64_t FileNum = 3;
    QString endTime;

protected:
    void run() override;

private:
    enum class Ending { Done, Stopped };
    void startLog();
    void commonSteps();
    Ending checks(const sqlitedb::Result& table);
    void build(sqlitedb::Result table);
    void completion();
    void fail(const std::exception& e);
    void sendRecord(int success, int count, const QString& note);

    // What reaches the page, always through its signals or queued calls.
    void say(const QString& text);            // the page's view
    void buttons(bool enabled);               // both run buttons
    void handOn(const QString& path);         // the workbook, to the main window
    void log(const QString& text);            // the run log
    void sayAndLog(const QString& text);
    void clearView();

    const QStringList catalogue_;  // flattened at the start
    const QString startTime_;      // the page's, at the start
    bool fileNumSet_ = false;
};

}  // namespace IndexSheet
