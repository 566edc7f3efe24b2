#include "SplitPdf.h"

#include "formkit.h"
#include "MainWinSignals.h"
#include "cleave_cut.h"
#include "failure.h"
#include "hostfailure.h"
#include "prefstore.h"
#include "textfile.h"
#include "timetext.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace BinderCarve {

namespace {

// UiInit reads and splitPdf writes the stored folders under this key, so both must use the same
// text.
const char* const kOptionRow = "splitPdf";

}  // namespace

QString get_now() { return common::fileStamp(); }

PageDialogs qtDialogs() {
    PageDialogs d;
    d.warning = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    };
    d.chooseFolder = [](QWidget* parent, const QString& caption, const QString& folder) {
        return QFileDialog::getExistingDirectory(parent, caption, folder);
    };
    return d;
}

SplitPdf::SplitPdf(QWidget* communication, const plinth::Token& token) : QWidget(communication) {
    // Must come first: it creates the widgets that the connects and UiInit use.
    setupUi(this);
    connect(btn1, &QPushButton::clicked, this, &SplitPdf::setFilePath);
    connect(startBtn, &QPushButton::clicked, this, &SplitPdf::splitPdf);
    connect(this, &SplitPdf::textSignal, this, &SplitPdf::showText);
    connect(this, &SplitPdf::endSignal, this, &SplitPdf::FinishThread);
    connect(this, &SplitPdf::warningSignal, this, &SplitPdf::showWarning);
    connect(this, &SplitPdf::btnEnSignal, this, &SplitPdf::btnEn);
    this->token.set(token);
    this->communication = communication;
    connect(this, &SplitPdf::child_token_signal, this, &SplitPdf::closeMain);
    DividerHuntOldPath = DividerHuntSavaPath = TablePath = QString();
    PdfPathtip->hide();
    MovePathTip->hide();
    connect(this, &SplitPdf::WidgetColorSignal, this, &SplitPdf::WidgetColorFun);
    UiInit();
    setWindowTitle(QStringLiteral("拆分文档功能"));
    connect(movePathBtn, &QPushButton::clicked, this, &SplitPdf::setFilePath);
    pdfPathEdit->setClearButtonEnabled(true);
    movePathEdit->setClearButtonEnabled(true);
    plainTextEdit->setReadOnly(true);
}

SplitPdf::~SplitPdf() {
    // A worker posts to this page until its thread ends.
    retired_.waitAndDeleteAll();
    // ~runThread waits for its thread, so this blocks until the latest run has returned. The
    // pointer is null when nothing was started, which delete accepts.
    delete thread1;
}

void SplitPdf::UiInit() {
    prefstore::OptionAnswer answer;
    try {
        answer = prefstore::getOption(QString::fromLatin1(kOptionRow));
    } catch (const std::exception& e) {
        // A store that cannot be opened: the page is built all the same.
        answer = prefstore::StoreFailure(common::errorText(e), __FILE__, __LINE__);
    }
    common::printLine(prefstore::answerText(answer));
    if (const auto* rows = std::get_if<std::vector<prefstore::OptionRow>>(&answer)) {
        if (rows->size() == 1) {
            const prefstore::OptionRow& row = rows->front();
            pdfPathEdit->setText(row.values[0].value_or(QString()));
            movePathEdit->setText(row.values[4].value_or(QString()));
        }
    } else if (const auto* failure = std::get_if<prefstore::StoreFailure>(&answer)) {
        // The store is there but cannot be read: say so where the run's lines go.
        formkit::insertShown(plainTextEdit, QStringLiteral("读取保存的文件夹失败：") + failure->text() + QLatin1Char('\n'));
    }
}

void SplitPdf::setFilePath() {
    const QString folder = dialogs.chooseFolder(this, QStringLiteral("浏览"), QStringLiteral("./"));
    if (folder.isEmpty())
        return;
    // The browse buttons share this slot and are told apart by their caption: "..." fills the
    // volume folder, while another caption, or a call without a sender, fills the move folder. A
    // new caption in the form would therefore change which field is filled.
    const auto* button = qobject_cast<QAbstractButton*>(sender());
    QLineEdit* field = button && button->text() == QLatin1String("...") ? pdfPathEdit : movePathEdit;
    field->clear();
    field->setText(folder);
}

void SplitPdf::setFieldsReadOnly(bool readOnly) {
    pdfPathEdit->setReadOnly(readOnly);
    movePathEdit->setReadOnly(readOnly);
}

void SplitPdf::warnFailure(const std::exception& e) {
    dialogs.warning(this, QStringLiteral("警告"), pagekit::shownHostFailure(common::errorText(e)));
}

void SplitPdf::splitPdf() {
    setFieldsReadOnly(true);
    try {
        prefstore::InsertDb({QString::fromLatin1(kOptionRow), pdfPathEdit->text(), QString(), QString(), QString(),
                             movePathEdit->text()});
    } catch (const std::exception& e) {
        common::printTrace(e);  // a store that cannot be written does not stop a run
    }

    plinth::FunctionObject* entry = pagekit::entryOf(communication);
    try {
        if (!entry)
            throw pagekit::noEntryFailure();
        entry->CheckToken(token.get());  // the run checks the answer itself
    } catch (const std::exception& e) {
        setFieldsReadOnly(false);
        warnFailure(e);
        return;
    }

    try {
        MovePathTip->hide();
        PdfPathtip->hide();
        plainTextEdit->clear();
        startBtn->setText(QStringLiteral("正在执行"));
        formkit::disableInPlace(startBtn);

        const QString savePath = pdfPathEdit->text();
        const QString movePath = movePathEdit->text();
        QLabel* tip = nullptr;
        QString hint;
        if (savePath.isEmpty()) {
            tip = PdfPathtip;
            hint = QStringLiteral("请输入拆分之后PDF文件的保存位置！");
        } else if (!cleave_walk::exists(savePath)) {
            tip = PdfPathtip;
            hint = QStringLiteral("文件位置不存在，请确认后重新输入！");
        } else if (movePath.isEmpty()) {
            tip = MovePathTip;
            hint = QStringLiteral("请输入拆分成功PDF文件的移动位置！");
        } else if (!cleave_walk::exists(movePath)) {
            tip = MovePathTip;
            hint = QStringLiteral("文件位置不存在，请确认后重新输入！");
        }
        if (tip) {
            tip->setText(hint);
            tip->show();
            btnEn();
            emit WidgetColorSignal(QStringLiteral("fail"));
            return;
        }

        formkit::insertShown(plainTextEdit, QStringLiteral("即将开始处理文档\n"));
        startTime = common::recordStamp();
        retired_.add(thread1);
        thread1 = new runThread(this);
        thread1->token = token.get();
        if (auto* main = pagekit::mainWinOf(communication))
            emit main->DividerHuntSignal();
        thread1->oldPath = DividerHuntOldPath;
        thread1->savePath = DividerHuntSavaPath;
        thread1->filePath = TablePath;
        thread1->MovePath = movePath;
        thread1->num = checkBox->isChecked() ? 1 : 0;
        thread1->startTime = startTime;
        thread1->entry = entry;
        thread1->split_pdfs_in_tb = splitter;
        thread1->fileOps = fileOps;
        thread1->start();
    } catch (const std::exception& e) {
        setFieldsReadOnly(false);
        warnFailure(e);
        btnEn();
    }
}

void SplitPdf::showText(const QString& word) { formkit::insertShown(plainTextEdit, word); }

void SplitPdf::showWarning(const QString& word) { dialogs.warning(this, QStringLiteral("警告"), word); }

void SplitPdf::WidgetColorFun(const QString& statu) {
    widget_5->setStyleSheet(formkit::stateSheet(statu));
}

// Undoes what splitPdf locked. Running it again changes nothing more, which matters because a
// refused or failed run sends btnEnSignal more than once.
void SplitPdf::btnEn() {
    setFieldsReadOnly(false);
    startBtn->setEnabled(true);
    startBtn->setText(QStringLiteral("单步执行"));
}

// Answers endSignal, which runThread::refuse sends; runs that finish or fail later unlock the page
// through btnEnSignal. With no thread it leaves a trace and still unlocks the fields.
void SplitPdf::FinishThread() {
    // The run sends endSignal on its way out and returns right after; it is
    // left to end by itself, never cut off.
    if (!thread1)
        common::printTrace(common::Failure(QStringLiteral("没有要结束的切分线程"), __FILE__, __LINE__));
    setFieldsReadOnly(false);
}

void SplitPdf::closeMain() {
    common::printLine(pagekit::mainWinOf(communication) ? QStringLiteral("这是关闭界面的信号")
                                                           : QStringLiteral("程序单独执行"));
}

}  // namespace BinderCarve
