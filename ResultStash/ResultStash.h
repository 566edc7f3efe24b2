#pragma once
// The recognition results page: one click loads the recognition result
// files of the picture folder into the recognition text table TB_OCR of
// "./database/txt_OCR.db". The page checks the run state of the picture
// recognition page and the token, asks before the table is emptied, takes the
// picture folder from the separator cutting page through the main window and
// hands the load to a RunThread; the worker's reports arrive as the page's
// signals and change the widgets here, on the GUI thread.
#include "ResultStashForm.h"
#include "PageToken.h"
#include "RetiredWorkers.h"
#include "hostvalue.h"
#include "sqlitedb.h"
#include "timetext.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace ResultStash {

class RunThread;

// The page's own sheet: the start button's rules of the main window's sheet,
// which replaces this one inside the plug-in.
extern const char* const style;

// The stamp of run log names and log lines.
inline QString get_now() { return common::fileStamp(); }

class ResultStash : public QWidget, public ResultStashForm::Ui_ResultStash {
    Q_OBJECT
public:
    explicit ResultStash(QWidget* communication = nullptr, const plinth::Token& token = QString(),
                         QWidget* grandParent = nullptr);
    // Waits for every worker that still runs, the replaced ones too.
    ~ResultStash() override;

    QWidget* communication = nullptr;  // the main window
    QWidget* grandParent = nullptr;    // the entry
    pagekit::PageToken token;        // checked at a start; read by the worker's records
    QString OcrPath;                   // the picture folder (the main window sets it)
    int OCRStatus = 0;                 // 1 while a recognition run is under way
    int run_code = 1;                  // the token check's answer, then the user's (1 go, 0 no go)
    QString startTime;                 // "%Y-%m-%d %H:%M:%S": the start of the current load
    QPointer<RunThread> thread1;       // the worker of the current load
    QString urldb;                     // endpoint table for get_url; nothing sets it

    // Rows of urldb whose url_name equals urlName.
    std::vector<sqlitedb::Row> get_url(const QString& urlName) const;

    // The confirmation question; sets run_code.
    void warn_code();

    // The running look a load starts with: empty log box, start button
    // disabled with "正在运行请稍等". The worker queues it by name.
    Q_INVOKABLE void loadStarted();

signals:
    void Warn_Signal(const QString& warntype, const QString& text);
    void Qwarn_Signal();
    void ProcessBar_signal(double num);
    void WidgetColorSignal(const QString& statu);
    void OCRSignal(const QString& word);
    void QEditSignal(const QString& word);
    void ReloadbtnSignal();

public slots:
    void startWork();
    void ReloadBtn();
    void OCRingFunction(const QString& word);
    void QEditinsert(const QString& word);
    void WidgetColorFun(const QString& statu);
    void ChangeProcessBar(double num);
    void warnInfo(const QString& warntype, const QString& text);

private:
    // Keeps a replaced worker until its thread has ended.
    pagekit::RetiredWorkers retired_;
};

}  // namespace ResultStash
