#include "DividerHuntPic.h"

#include "formkit.h"
#include "MainWinSignals.h"
#include "runregistry.h"
#include "entryplugin.h"
#include "failure.h"
#include "pagedialogs.h"
#include "prefstore.h"
#include "pytext.h"
#include "runThread.h"
#include "textfile.h"
#include "timetext.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

namespace DividerHunt {

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }


// Doubles as write_DB's failure answer: dividerHunt11 compares the returned text with it.
const char* const kPathError = "路径错误";

// The host side of the entry; a missing one fails like the host would.
plinth::FunctionObject& hostOf(QWidget* grandParent) {
    plinth::FunctionObject* host = plinth::functionObjectOf(grandParent);
    if (!host)
        throw plinth::HostError(QStringLiteral("no entry to ask the host through"));
    return *host;
}

}  // namespace

QString get_now() { return common::fileStamp(); }

// Hands out a copy made under the lock, so a worker gets texts that belong together even while the
// user types.
PageInputs::Texts PageInputs::get() const {
    std::lock_guard<std::mutex> hold(lock_);
    return texts_;
}

void PageInputs::set(const Texts& texts) {
    std::lock_guard<std::mutex> hold(lock_);
    texts_ = texts;
}

void PageInputs::setStartTime(const QString& startTime) {
    std::lock_guard<std::mutex> hold(lock_);
    texts_.startTime = startTime;
}

// The constructor copies this, so a change affects pages built afterwards and not those already
// open.
std::function<int()> DividerHuntPic::defaultProcessorCount = DividerHuntForm::systemProcessorCount;

DividerHuntPic::DividerHuntPic(QWidget* communication, const plinth::Token& token, QWidget* grandParent)
    : QWidget(communication), runs(std::make_shared<RunRegistry>()) {
    // Set before UiInit, which compares the stored threshold with the processor count.
    processorCount = defaultProcessorCount;
    setupUi(this);
    UiInit();
    this->communication = communication;
    connect(StartDividerHuntBtn, &QPushButton::clicked, this, &DividerHuntPic::dividerHunt11);
    connect(this, &DividerHuntPic::reload_signal, this, &DividerHuntPic::reload1);
    connect(this, &DividerHuntPic::signal1, this, &DividerHuntPic::Write_QPText);
    connect(this, &DividerHuntPic::signal_warn, this, &DividerHuntPic::warn_signal);
    connect(this, &DividerHuntPic::thread1_signal, this, &DividerHuntPic::thread1Quit);
    connect(OldPDfPath, &QPushButton::clicked, this, &DividerHuntPic::setOldFilePath);
    connect(PicSavePath, &QPushButton::clicked, this, &DividerHuntPic::setPicPath);
    connect(endBtn, &QPushButton::clicked, this, &DividerHuntPic::yesNoCut);
    this->token.set(token);
    user = QString();
    connect(this, &DividerHuntPic::child_token_signal, this, &DividerHuntPic::closeMain);
    hideTip();
    connect(this, &DividerHuntPic::getOnePicBarSignal, this, &DividerHuntPic::ChangeProcessBar);
    connect(this, &DividerHuntPic::WidgetColorSignal, this, &DividerHuntPic::WidgetColorFun);
    this->grandParent = grandParent;
    setWindowTitle(u8("获取隔页功能"));
    OldPdfPathEdit->setClearButtonEnabled(true);
    savaOnePdfEdit->setClearButtonEnabled(true);
    plainTextEdit->setReadOnly(true);

    // The workers read the fields from this copy.
    for (QLineEdit* edit : {OldPdfPathEdit, savaOnePdfEdit, processNumberEdit, thresholdEdit})
        connect(edit, &QLineEdit::textChanged, this, &DividerHuntPic::copyInputs);
    copyInputs();
    try {
        sheetsiftPath = defaultSheetsiftPath();
    } catch (const std::exception& e) {
        common::printTrace(e);  // the run then reports the program missing
    }
}

DividerHuntPic::~DividerHuntPic() {
    // A closing page ends its runs and waits for its workers.
    try {
        // Ending the runs first keeps the waits below from lasting as long as a full run.
        runs->killAll();
    } catch (const std::exception& e) {
        common::printTrace(e);
    }
    // The latest worker joins the retired ones so that one loop reaps and deletes them.
    if (thread1)
        retired_.push_back(thread1);
    for (runThread* worker : retired_) {
        worker->reap();
        delete worker;
    }
}

// A count below 1 is taken as 1, so callers can compare against it without a case for zero.
int DividerHuntPic::processors() const {
    const int n = processorCount ? processorCount() : DividerHuntForm::systemProcessorCount();
    return n < 1 ? 1 : n;
}

void DividerHuntPic::copyInputs() {
    // Starts from the current texts, so the start time, which has no field on the page, survives
    // an edit.
    PageInputs::Texts texts = inputs.get();
    texts.oldPath = OldPdfPathEdit->text();
    texts.newPath = savaOnePdfEdit->text();
    texts.processNumber = processNumberEdit->text();
    texts.threshold = thresholdEdit->text();
    inputs.set(texts);
}

void DividerHuntPic::WidgetColorFun(const QString& statu) {
    widget->setStyleSheet(formkit::stateSheet(statu));
}

void DividerHuntPic::ChangeProcessBar(double num) {
    // Below 1.1 the number is a fraction: 0.456 shows as 45 and 1.0 as 100, without touching the
    // frame. From 1.1 on it is the sign that the work is done, which fills the bar, hides its text
    // and sets the success state.
    if (num < 1.1) {
        const double value = std::trunc(num * 100);
        // Values outside the bar's range are dropped and the bar keeps its last position.
        if (value >= getOnePicBar->minimum() && value <= getOnePicBar->maximum())
            getOnePicBar->setValue(int(value));
        return;
    }
    getOnePicBar->setValue(100);
    getOnePicBar->setTextVisible(false);
    emit WidgetColorSignal(QStringLiteral("success"));
}

void DividerHuntPic::closeMain() {
    if (auto* main = pagekit::mainWinOf(communication))
        emit main->Auto_token_signal();
}

void DividerHuntPic::yesNoCut() {
    if (dialogs().question(this, u8("提示"), u8("是否停止获取隔页")))
        stopCut();
}

// Restores the four fields from the option row. A store failure or an exception leaves a trace and
// the page is still built.
void DividerHuntPic::UiInit() {
    try {
        const prefstore::OptionAnswer answer = prefstore::getOption(QStringLiteral("getGe"));
        if (const auto* failure = std::get_if<prefstore::StoreFailure>(&answer)) {
            common::printTrace(*failure);
            return;
        }
        const auto* rows = std::get_if<std::vector<prefstore::OptionRow>>(&answer);
        if (!rows || rows->size() != 1)
            return;
        const auto& values = rows->front().values;
        // The indexes match the order in which write_DB stores the texts after the row name:
        // source folder, save folder, process number, threshold.
        OldPdfPathEdit->setText(values[0].value_or(QString()));
        savaOnePdfEdit->setText(values[1].value_or(QString()));
        processNumberEdit->setText(values[2].value_or(QString()));
        const QString threshold = values[3].value_or(QString());
        if (!threshold.isEmpty()) {
            // The threshold comes back only as a whole number no greater than the processor count:
            // with 8 processors "6" is restored, while "12" and "abc" are not.
            const std::optional<int64_t> n = common::parseInt(threshold);
            if (n && *n <= processors())
                thresholdEdit->setText(threshold);
        }
    } catch (const std::exception& e) {
        common::printTrace(e);
    } catch (...) {
        common::printTrace(std::runtime_error("unknown failure while restoring the options"));
    }
}

// Checks the two folders in turn, then stores the options. It returns kPathError with a tip shown
// at the first bad folder, or an empty text when the options went to the store. Exceptions pass to
// dividerHunt11, which catches them.
QString DividerHuntPic::write_DB() {
    const auto refuse = [this](QLabel* tip, const char* text) {
        tip->setText(u8(text));
        tip->show();
        emit WidgetColorSignal(QStringLiteral("fail"));
        return u8(kPathError);
    };
    OldPath = OldPdfPathEdit->text();
    if (OldPath.isEmpty())
        return refuse(oldPathtip, "原PDF文件路径为空！");
    if (!QFileInfo::exists(OldPath))
        return refuse(oldPathtip, "原PDF文件路径不存在！");
    NewPath = savaOnePdfEdit->text();
    if (NewPath.isEmpty())
        return refuse(savePathTip, "保存图片隔页位置为空！");
    if (!QFileInfo::exists(NewPath))
        return refuse(savePathTip, "保存图片隔页位置不存在！");
    LNum = thresholdEdit->text();
    QString countText;
    // Text that is not a number leaves Pnum as it was and stores an empty process number.
    const std::optional<int64_t> count = common::parseInt(processNumberEdit->text());
    if (count) {
        Pnum = int(*count);
        // Stored only when strictly between 0 and the processor count: with 8 processors, 7 is
        // stored, while 8 and 0 are stored as empty text. Pnum takes the number in either case.
        if (*count > 0 && *count < processors())
            countText = QString::number(*count);
    }
    prefstore::InsertDb({QStringLiteral("getGe"), OldPath, NewPath, countText, LNum});
    return QString();
}

void DividerHuntPic::hideTip() {
    oldPathtip->hide();
    savePathTip->hide();
}

void DividerHuntPic::dividerHunt11() {
    try {
        if (!hostOf(grandParent).CheckToken(token.get())) {
            dialogs().warning(this, u8("警告"), u8("请您先登录！"));
            return;
        }
        emit WidgetColorSignal(QStringLiteral("reload"));
        startTime = common::recordStamp();
        inputs.setStartTime(startTime);
        hideTip();
        if (write_DB() == u8(kPathError))
            return;
        plainTextEdit->clear();
        endBtn->setEnabled(true);
        StartDividerHuntBtn->setText(u8("正在执行"));
        formkit::disableInPlace(StartDividerHuntBtn);
        emit WidgetColorSignal(QStringLiteral("fail"));
        OldPdfPathEdit->setReadOnly(true);
        savaOnePdfEdit->setReadOnly(true);
        const auto refuseQuote = [this](const QString& path, QLabel* tip, const char* text) {
            if (!path.contains(QLatin1Char('"')))
                return false;
            tip->setText(u8(text));
            tip->show();
            emit WidgetColorSignal(QStringLiteral("fail"));
            return true;
        };
        if (refuseQuote(OldPath, oldPathtip, "源文件路径包含英文的双引号") ||
            refuseQuote(NewPath, savePathTip, "保存文件路径包含英文的双引号"))
            return;

        auto worker = std::make_unique<runThread>(this);
        worker->token = token.get();
        worker->user = user;
        worker->ExePath = sheetsiftPath;
        worker->processorCount = [count = processorCount] {
            const int n = count ? count() : DividerHuntForm::systemProcessorCount();
            return n < 1 ? 1 : n;
        };
        worker->runs = runs;
        worker->runId = runs->enroll();
        if (thread1)
            retire(thread1);
        thread1 = worker.release();
        thread1->start();
    } catch (const std::exception& e) {
        common::printTrace(e);
        dialogs().warning(this, u8("警告"), u8("请确认网络是否正常！"));
    } catch (...) {
        dialogs().warning(this, u8("警告"), u8("请确认网络是否正常！"));
    }
}

// Takes over a worker that a newer one replaces. A finished one is deleted at once; a running one
// is kept, so the page does not block on it.
void DividerHuntPic::retire(runThread* worker) {
    dropFinished();
    if (worker->isFinished()) {
        worker->reap();
        delete worker;
        return;
    }
    retired_.push_back(worker);
    // The queued call runs dropFinished in the page's thread, not in the ending one. A worker that
    // ends just before this connect is picked up by the next retire or by the destructor.
    connect(worker, &QThread::finished, this, &DividerHuntPic::dropFinished, Qt::QueuedConnection);
}

void DividerHuntPic::dropFinished() {
    for (auto it = retired_.begin(); it != retired_.end();) {
        if ((*it)->isFinished()) {
            (*it)->reap();
            // erase returns the next position, so the iterator advances by itself only for workers
            // that are kept.
            delete *it;
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
}

void DividerHuntPic::reload1() {
    StartDividerHuntBtn->setText(u8("拆分"));
    StartDividerHuntBtn->setEnabled(true);
    formkit::disableInPlace(endBtn);
    OldPdfPathEdit->setReadOnly(false);
    savaOnePdfEdit->setReadOnly(false);
}

void DividerHuntPic::Write_QPText(const QString& word) { formkit::insertShown(plainTextEdit, word); }

void DividerHuntPic::warn_signal(const QString& title, const QString& word) {
    dialogs().warning(this, title, word);
}

void DividerHuntPic::thread1Quit() {
    // Only workers that gave up are waited for; a newer run goes on.
    if (thread1 && thread1->gaveUp)
        thread1->reap();
    // Reaped workers stay in the list and are deleted later by dropFinished or the destructor,
    // which reap them again, so reap has to allow a second call.
    for (runThread* worker : retired_)
        if (worker->gaveUp)
            worker->reap();
    reload1();
}

void DividerHuntPic::setOldFilePath() { chooseFolderFor(OldPdfPathEdit); }

void DividerHuntPic::setPicPath() { chooseFolderFor(savaOnePdfEdit); }

void DividerHuntPic::chooseFolderFor(QLineEdit* field) {
    const QString chosen = dialogs().chooseFolder(this, u8("浏览"), QStringLiteral("./"));
    if (chosen.isEmpty())
        return;
    field->clear();
    // The change of text also triggers copyInputs, so workers see the chosen folder. A cancelled
    // chooser returns earlier and keeps the old one.
    field->setText(chosen);
}

// Works through the registry, so it reaches retired runs as well as the latest. Workers are not
// reaped here; that is left to thread1Quit, retire and the destructor.
void DividerHuntPic::stopCut() {
    try {
        runs->killAll();
    } catch (const std::exception& e) {
        common::printTrace(e);
    }
    Write_QPText(u8("停止成功"));
    emit reload_signal();
}

}  // namespace DividerHunt
