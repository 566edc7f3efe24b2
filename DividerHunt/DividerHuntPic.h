#pragma once
// The separator cutting page: the first page of the main window. The user
// names the folder of scanned PDFs and the picture folder (which the other
// pages read through the main window), may give the number of worker
// processes and the colour threshold, and starts or stops the separator
// finder program. The page tests the folders, stores its options as the row
// "getGe", and hands each run to a runThread worker that reports back on the
// page's signals; a stop ends the program runs this page started.
#include "DividerHuntForm.h"
#include "PageToken.h"
#include "hostvalue.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace DividerHunt {

class runThread;
class RunRegistry;

// "%Y_%m_%d_%H_%M_%S", the stamp in the names of the page's logs.
QString get_now();

// What a run reads of the page: the four field texts and the start time, a
// copy the page keeps current on the GUI thread for its worker threads.
class PageInputs {
public:
    struct Texts {
        QString oldPath, newPath, processNumber, threshold, startTime;
    };
    Texts get() const;
    void set(const Texts& texts);
    void setStartTime(const QString& startTime);

private:
    mutable std::mutex lock_;
    Texts texts_;
};

class DividerHuntPic : public QWidget, public DividerHuntForm::Ui_DividerHuntPic {
    Q_OBJECT
public:
    explicit DividerHuntPic(QWidget* communication = nullptr, const plinth::Token& token = QString(),
                            QWidget* grandParent = nullptr);
    ~DividerHuntPic() override;

    // The processor count pages are built with (the layout's texts, the
    // restore, the store and every run use it, asked anew each time).
    static std::function<int()> defaultProcessorCount;

    QWidget* communication = nullptr;  // the main window
    pagekit::PageToken token;        // checked at a start, sent with the usage record
    QWidget* grandParent = nullptr;    // the entry: CheckToken, FunctionLog
    QString user;
    runThread* thread1 = nullptr;  // the latest run's worker
    QString OldPath, NewPath, LNum;
    int Pnum = 0;
    QString startTime;

    // The separator finder program runs start; "Function/sheetsift" beside
    // this library unless set otherwise.
    QString sheetsiftPath;

    // Read by the workers.
    PageInputs inputs;
    std::shared_ptr<RunRegistry> runs;

    int processors() const;

signals:
    void signal1(const QString& text);
    void signal_warn(const QString& title, const QString& text);
    void reload_signal();
    void thread1_signal();
    void child_token_signal();
    void getOnePicBarSignal(double num);
    void WidgetColorSignal(const QString& statu);

public slots:
    void WidgetColorFun(const QString& statu);
    void ChangeProcessBar(double num);
    void closeMain();
    void yesNoCut();
    void UiInit();
    // "路径错误" when a folder test fails, else the empty text.
    QString write_DB();
    void hideTip();
    void dividerHunt11();
    void reload1();
    void Write_QPText(const QString& word);
    void warn_signal(const QString& title, const QString& word);
    void thread1Quit();
    void setOldFilePath();
    void setPicPath();
    void stopCut();

private:
    void copyInputs();
    void chooseFolderFor(QLineEdit* field);
    void retire(runThread* worker);
    void dropFinished();
    std::vector<runThread*> retired_;  // replaced workers whose threads still ran
};

}  // namespace DividerHunt
