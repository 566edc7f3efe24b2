#pragma once
// The picture recognition page: recognises the separator pictures of the
// picture folder the separator cutting page holds, which it takes through
// the main window when a preview or a run starts. A run goes to a NowThread,
// a grid preview to a PicThread; both report by the page's signals only.
//
// What the workers read of the page (margins, the request check box, the
// tokens, the start time) is kept in a locked copy that the GUI thread
// updates, so no worker touches a widget. The page keeps every worker it
// replaced alive until its thread has finished, and its destructor stops
// and waits for all of them.
#include "HarvestSetupForm.h"
#include "NowThread.h"
#include "PageToken.h"
#include "RetiredWorkers.h"
#include "hostvalue.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace TextHarvest {

class PicThread;

// What a pool thread reads of the page for one picture.
struct PageView {
    QString top, bottom, left, right;  // the margin fields' texts
    bool requestsChecked = true;      // OcrRequestsCheckBox
    QString startTime;                // of the latest run
};

class OcrParameter : public QWidget, public HarvestSetupForm::Ui_OcrParameter {
    Q_OBJECT
public:
    explicit OcrParameter(QWidget* communication = nullptr, const plinth::Token& token = QString(),
                          QWidget* grandParent = nullptr);
    ~OcrParameter() override;

    // The root folder of the separator pictures (the main window sets it).
    void setFilePath(const QString& path);
    QString filePath() const;
    void setToken(const plinth::Token& t) { token.set(t); }

    // The recognition service token, readable from the workers.
    void setOCRtoken(const QString& serviceToken);
    QString ocrToken() const;
    PageView view() const;
    QString startTime() const;

    // The endpoint rows for urlName in the table at `urldb`.
    std::vector<sqlitedb::Row> get_url(const QString& urlName);

    QWidget* communication = nullptr;  // the main window
    QWidget* grandParent = nullptr;    // the entry
    pagekit::PageToken token;        // checked at a start, handed to the run
    QString user;
    plinth::HostAnswer OcrNum;         // the remaining count as the host gave it
    int ResultStash = 1;               // pictures counted by the progress bar
    std::atomic<int> AllOCR{1};        // pictures of the current run (the run writes it)
    QPointer<NowThread> thread1;
    QPointer<PicThread> picthread;
    QString urldb;

    // Seams: the boxes, the document opener and the run's waits.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warningBox;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> informationBox;
    std::function<bool(const QString& path)> openDocument;  // false: nothing opened it
    NowThread::Waits waits;
    // Held by a run for its whole length: a run started while the previous
    // one still works waits for it, so two runs never send the same picture.
    std::mutex runGate;

signals:
    void signal1(const QString& text);
    void signal2(const QString& text);
    void btn_signal();
    void token_signal();
    void child_token_signal();
    void warning_signal(const QString& text);
    void Ocr_signal(const QString& count);
    void ProcessBar_signal(double num);
    void WidgetColorSignal(const QString& statu);
    void OCRSignal(const QString& word);

public slots:
    void startOcr();
    void true_run();
    void reloadBtn(const QString& p_str);
    void ThreadFinished();
    void check_token();
    void end_thread();
    void closeMain();
    void browseOImages();
    // Relays the run-state word to the main window.
    void OCRingFunction(const QString& word);
    void WidgetColorFun(const QString& statu);
    void ChangeProcessBar(double num);
    void changeOcrNum(const QString& ocrNum);
    void printtext(const QString& p_str);
    void showWarning(const QString& word);
    // Hands a written preview to the desktop's viewer (GUI thread); when
    // none takes it, the log view gives its path to open by hand.
    void openPreview(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;

private:
    plinth::FunctionObject* host() const;
    void completeBar();
    // Stops the current run and every replaced one still working.
    void stopRuns();
    void updateView();

    mutable std::mutex lock_;  // a pthread mutex, which ThreadSanitizer sees
    QString FilePath;
    QString OCRtoken;
    PageView view_;
    pagekit::RetiredWorkers retired_;
};

}  // namespace TextHarvest
