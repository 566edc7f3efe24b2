#include "ResultStash.h"

#include "formkit.h"
#include "MainWinSignals.h"
#include "RunThread.h"
#include "endpoints.h"
#include "entryplugin.h"
#include "failure.h"
#include "functionobject.h"
#include "hostfailure.h"
#include "pageboxes.h"
#include "textfile.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

namespace ResultStash {

// The selectors address the button by its object name btn2, so renaming it in the form would
// silently drop this look.
const char* const style = "\n"
                          "    QPushButton#btn2 {\n"
                          "    height: 50px;\n"
                          "    background-color: qlineargradient(x1:0, y1:0.5, x2:1, y2:0.5, stop:0 #47a7ed, stop: 1 "
                          "#a967b2);\n"
                          "    color: white;\n"
                          "    border-radius: 25px;\n"
                          "    font-size: 20px;\n"
                          "    font-weight:bold;\n"
                          "\n"
                          "}\n"
                          "\n"
                          "QPushButton#btn2:hover {\n"
                          "    background-color: qlineargradient(x1:0, y1:0.5, x2:1, y2:0.5, stop:0 #459ee0, stop: 1 "
                          "#995da1);\n"
                          "}\n"
                          "\n"
                          "QPushButton#btn2:pressed {\n"
                          "    background-color: qlineargradient(x1:0, y1:0.5, x2:1, y2:0.5, stop:0 #4093d1, stop: 1 "
                          "#87538e);\n"
                          "}\n";

static QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// communication becomes the Qt parent and is also kept as the source of the main window's signals,
// while the host is looked up from grandParent. The parameters hide the members of the same names,
// hence this->.
ResultStash::ResultStash(QWidget* communication, const plinth::Token& token, QWidget* grandParent)
    : QWidget(communication) {
    setupUi(this);
    // The leading :: is needed: inside the class, ResultStash names the class itself and style
    // would find QWidget's method instead of the text above.
    setStyleSheet(QString::fromUtf8(::ResultStash::style));
    OcrPath = QString();
    connect(btn2, &QPushButton::clicked, this, &ResultStash::startWork);
    run_code = 1;
    this->communication = communication;
    this->token.set(token);
    connect(this, &ResultStash::Warn_Signal, this, &ResultStash::warnInfo);
    connect(this, &ResultStash::ProcessBar_signal, this, &ResultStash::ChangeProcessBar);
    connect(this, &ResultStash::WidgetColorSignal, this, &ResultStash::WidgetColorFun);
    this->grandParent = grandParent;
    connect(this, &ResultStash::QEditSignal, this, &ResultStash::QEditinsert);
    setWindowTitle(u("OCR结束功能界面"));
    connect(this, &ResultStash::OCRSignal, this, &ResultStash::OCRingFunction);
    OCRStatus = 0;
    connect(this, &ResultStash::ReloadbtnSignal, this, &ResultStash::ReloadBtn);
    QtextEdit->setReadOnly(true);
}

ResultStash::~ResultStash() {
    // Workers read the page's token until their thread ends.
    retired_.waitAndDeleteAll();
    if (thread1) {
        // Deleting a QThread that still runs is fatal, so the wait comes first. It blocks the
        // closing thread until the worker ends.
        thread1->wait();
        delete thread1.data();
    }
}

std::vector<sqlitedb::Row> ResultStash::get_url(const QString& urlName) const {
    return pagekit::get_url(urlName, urldb);
}

void ResultStash::startWork() {
    Finishlabel->hide();
    ResultStashPBar->setValue(0);
    ResultStashPBar->setTextVisible(true);
    formkit::disableInPlace(btn2);
    btn2->setText(u("正在执行"));

    if (OCRStatus) {
        emit WidgetColorSignal(u("fail"));
        QtextEdit->clear();
        QtextEdit->setPlainText(u("请等待OCR完成后再使用"));
        emit ReloadbtnSignal();
        return;
    }

    try {
        plinth::FunctionObject* host = plinth::functionObjectOf(grandParent);
        if (!host)
            throw pagekit::noEntryFailure();
        run_code = host->CheckToken(token.get()).truthy() ? 1 : 0;
    } catch (const std::exception& e) {
        const QString text = common::errorText(e);
        showBox({BoxRequest::Kind::Warning, this, u("警告"),
                 pagekit::shownHostFailure(text)});
        emit ReloadbtnSignal();
        return;
    }

    if (!run_code) {
        emit WidgetColorSignal(u("fail"));
        QtextEdit->clear();
        QtextEdit->setPlainText(u("请登录后使用"));
        emit ReloadbtnSignal();
        return;
    }

    warn_code();
    emit WidgetColorSignal(QString());
    if (pagekit::MainWinSignals* main = pagekit::mainWinOf(communication)) {
        common::printLine(QString());
        emit main->ResultStashSignal();
    }
    if (run_code == 0) {
        common::printLine(u("不启动线程"));
        emit ReloadbtnSignal();
        return;
    }

    common::printLine(u("启动线程"));
    startTime = common::recordStamp();
    retired_.add(thread1);
    thread1 = new RunThread(this, grandParent);
    thread1->root_path = OcrPath;
    thread1->loadStartTime = startTime;
    thread1->start();
}

void ResultStash::warn_code() {
    const auto answer = showBox({BoxRequest::Kind::Question, this, u("提示"),
                                 u("注意：检查通过后会清空历史OCR数据存入新OCR数据")});
    // Any answer other than Yes counts as a refusal.
    run_code = answer == QMessageBox::Yes ? 1 : 0;
}

void ResultStash::loadStarted() {
    QtextEdit->clear();
    formkit::disableInPlace(btn2);
    btn2->setText(u("正在运行请稍等"));
}

void ResultStash::ReloadBtn() {
    btn2->setEnabled(true);
    btn2->setText(u("单步执行"));
}

// Only the exact word "开始" marks OCR as running; any other word clears the mark.
void ResultStash::OCRingFunction(const QString& word) { OCRStatus = word == u("开始") ? 1 : 0; }

void ResultStash::QEditinsert(const QString& word) { formkit::insertShown(QtextEdit, word); }

void ResultStash::WidgetColorFun(const QString& statu) {
    widget_3->setStyleSheet(formkit::stateSheet(statu));
}

// num is a fraction of the work, and 1.1 or more means finished. 0.456 shows 45, since the
// percentage is cut and not rounded, and 1.0 shows 100 without the finished label. A value such as
// 1.05 gives 105, which is out of range and leaves the bar as it was.
void ResultStash::ChangeProcessBar(double num) {
    if (num < 1.1) {
        const double value = std::trunc(num * 100);
        if (value >= 0 && value <= 100)
            ResultStashPBar->setValue(int(value));
        return;
    }
    ResultStashPBar->setValue(100);
    ResultStashPBar->setTextVisible(false);
    Finishlabel->show();
    emit WidgetColorSignal(u("success"));
}

void ResultStash::warnInfo(const QString& warntype, const QString& text) {
    showBox({BoxRequest::Kind::Information, this, warntype, text});
}

}  // namespace ResultStash
