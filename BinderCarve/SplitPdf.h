#pragma once
// The volume splitting page: the user picks the folder for the volumes and
// the folder for the processed source PDFs, and starts a run. The source
// folder and the control workbook come from the other pages through the
// main window at each start. The run itself is runThread's; the page shows
// its lines, its state in the frame colour, and gets its idle controls back
// when the run says so. The two folders are restored from and stored in the
// option row "splitPdf".
#include "BinderCarveForm.h"
#include "PageToken.h"
#include "RetiredWorkers.h"
#include "hostvalue.h"
#include "runThread.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace BinderCarve {

// The local time now, "%Y_%m_%d_%H_%M_%S"; names the run log.
QString get_now();

// The message boxes and the folder chooser the page opens, so tests can
// answer them.
struct PageDialogs {
    // A modal warning box with an OK button.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warning;
    // Qt's chooser of existing folders; the empty text when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& folder)> chooseFolder;
};
PageDialogs qtDialogs();

class SplitPdf : public QWidget, public BinderCarveForm::Ui_SplitPdf {
    Q_OBJECT
public:
    explicit SplitPdf(QWidget* communication = nullptr, const plinth::Token& token = QString());
    // Waits for every run still on its way out.
    ~SplitPdf() override;

    QWidget* communication = nullptr;  // the main window
    pagekit::PageToken token;        // checked at a start, handed to the run
    // Set by the main window when a run starts.
    QString DividerHuntOldPath;
    QString DividerHuntSavaPath;
    QString TablePath;
    runThread* thread1 = nullptr;  // the latest run
    QString startTime;             // of the latest run, "%Y-%m-%d %H:%M:%S"

    PageDialogs dialogs = qtDialogs();
    // Handed to each run: the volume splitter and the file operations of the moves.
    Splitter splitter = volume_cleave::split_pdfs_in_tb;
    FileOps fileOps;

    // Restores the two folder fields from the option row.
    void UiInit();

signals:
    void textSignal(const QString& word);
    void warningSignal(const QString& word);
    void endSignal();
    void btnEnSignal();
    void clearSignal();
    void child_token_signal();
    void WidgetColorSignal(const QString& statu);

public slots:
    void setFilePath();
    void splitPdf();
    void showText(const QString& word);
    void showWarning(const QString& word);
    void WidgetColorFun(const QString& statu);
    void btnEn();
    void FinishThread();
    void closeMain();

private:
    void setFieldsReadOnly(bool readOnly);
    void warnFailure(const std::exception& e);
    pagekit::RetiredWorkers retired_;
};

}  // namespace BinderCarve
