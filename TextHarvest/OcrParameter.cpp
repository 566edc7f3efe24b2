#include "OcrParameter.h"

#include "MainWinSignals.h"
#include "PicThread.h"
#include "endpoints.h"
#include "entryplugin.h"
#include "failure.h"
#include "formkit.h"
#include "hostfailure.h"
#include "numtext.h"
#include "pytext.h"
#include "textfile.h"
#include "timetext.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

namespace TextHarvest {

OcrParameter::OcrParameter(QWidget* communication, const plinth::Token& token, QWidget* grandParent)
    : QWidget(communication), communication(communication), grandParent(grandParent), token(token) {
    setupUi(this);
    user = QString();
    ocrEdit->setReadOnly(true);
    FilePath = QStringLiteral("E:\\00Pic");
    warningBox = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    };
    informationBox = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::information(parent, title, text);
    };
    openDocument = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    connect(pushButton, &QPushButton::clicked, this, &OcrParameter::startOcr);
    connect(this, &OcrParameter::signal1, this, &OcrParameter::reloadBtn);
    connect(this, &OcrParameter::token_signal, this, &OcrParameter::check_token);
    connect(this, &OcrParameter::child_token_signal, this, &OcrParameter::closeMain);
    connect(this, &OcrParameter::warning_signal, this, &OcrParameter::showWarning);
    connect(this, &OcrParameter::signal2, this, &OcrParameter::printtext);
    connect(this, &OcrParameter::Ocr_signal, this, &OcrParameter::changeOcrNum);
    connect(this, &OcrParameter::ProcessBar_signal, this, &OcrParameter::ChangeProcessBar);
    connect(this, &OcrParameter::WidgetColorSignal, this, &OcrParameter::WidgetColorFun);
    setWindowTitle(QStringLiteral("OCR图片功能"));
    connect(browsebtn, &QPushButton::clicked, this, &OcrParameter::browseOImages);
    connect(this, &OcrParameter::OCRSignal, this, &OcrParameter::OCRingFunction);
    ResultStash = 1;
    AllOCR = 1;
    QtextEdit->setReadOnly(true);

    // The workers' copy of what they read of the widgets.
    for (QLineEdit* edit : {ImagetopEdit, ImageBottomEdit, ImageLeftEdit, ImageRightEdit})
        connect(edit, &QLineEdit::textChanged, this, &OcrParameter::updateView);
    connect(OcrRequestsCheckBox, &QCheckBox::toggled, this, &OcrParameter::updateView);
    updateView();
}

OcrParameter::~OcrParameter() {
    // No worker outlives the page it reports to.
    std::vector<QThread*> current;
    // Taken as plain pointers up front, so both can be waited for and deleted after the retired
    // workers are done.
    for (QThread* w : {static_cast<QThread*>(thread1.data()), static_cast<QThread*>(picthread.data())})
        if (w)
            current.push_back(w);
    // The stop comes before the waits; otherwise closing the page would last as long as the whole
    // run. Previews get no stop and are simply waited for.
    stopRuns();
    retired_.waitAndDeleteAll();
    for (QThread* w : current)
        w->wait();
    for (QThread* w : current)
        delete w;
}

// Copies the five widget values under one lock, so view() never returns a half-updated set. The
// start time is left alone, as true_run owns it.
void OcrParameter::updateView() {
    std::lock_guard<std::mutex> lock(lock_);
    view_.top = ImagetopEdit->text();
    view_.bottom = ImageBottomEdit->text();
    view_.left = ImageLeftEdit->text();
    view_.right = ImageRightEdit->text();
    view_.requestsChecked = OcrRequestsCheckBox->isChecked();
}

void OcrParameter::setFilePath(const QString& path) {
    std::lock_guard<std::mutex> lock(lock_);
    FilePath = path;
}

// The returned copy is made before the lock is released, so a caller holds its own text whatever
// setFilePath does next.
QString OcrParameter::filePath() const {
    std::lock_guard<std::mutex> lock(lock_);
    return FilePath;
}

void OcrParameter::setOCRtoken(const QString& serviceToken) {
    std::lock_guard<std::mutex> lock(lock_);
    OCRtoken = serviceToken;
}

QString OcrParameter::ocrToken() const {
    std::lock_guard<std::mutex> lock(lock_);
    return OCRtoken;
}

PageView OcrParameter::view() const {
    std::lock_guard<std::mutex> lock(lock_);
    return view_;
}

QString OcrParameter::startTime() const {
    std::lock_guard<std::mutex> lock(lock_);
    return view_.startTime;
}

plinth::FunctionObject* OcrParameter::host() const { return plinth::functionObjectOf(grandParent); }

std::vector<sqlitedb::Row> OcrParameter::get_url(const QString& urlName) {
    if (urldb.isEmpty())
        FOLVANE_FAIL(QStringLiteral("未设置url.db路径"));
    return pagekit::get_url(urlName, urldb);
}

void OcrParameter::OCRingFunction(const QString& word) {
    // Without a main window there is nobody to tell.
    if (auto* main = pagekit::mainWinOf(communication))
        emit main->OCRSignal(word);
}

void OcrParameter::WidgetColorFun(const QString& statu) {
    widget_2->setStyleSheet(formkit::stateSheet(statu));
}

void OcrParameter::completeBar() {
    OcrPBar->setValue(100);
    OcrPBar->setTextVisible(false);
    Finishlabel->show();
}

// The value 3 means finished; other values count one step. With four pictures and ResultStash
// starting at 0, the signals show 0, 25, 50 and 75, and a fifth finds 4 equal to 4 and completes
// the bar.
void OcrParameter::ChangeProcessBar(double num) {
    if (num == 3) {
        completeBar();
        return;
    }
    // Read once into a local, because the run's thread may write AllOCR between the comparison and
    // the division.
    const int all = AllOCR.load();
    if (ResultStash != all) {
        const double ratio = double(ResultStash) / double(all);
        common::printLine(QStringLiteral("('------------------------这是触发的OCR进度条信号量', '") +
                          common::floatText(ratio) + QStringLiteral("')"));
        OcrPBar->setValue(int(ratio * 100));
        ++ResultStash;
    } else {
        completeBar();
    }
}

// Text that is no whole number is shown as it came but stored as 0.
void OcrParameter::changeOcrNum(const QString& ocrNum) {
    OcrNum = plinth::HostAnswer::fromNumber(common::parseInt(ocrNum).value_or(0));
    ocrEdit->setText(ocrNum);
}

void OcrParameter::printtext(const QString& p_str) { formkit::insertShown(QtextEdit, p_str); }

void OcrParameter::showWarning(const QString& word) { informationBox(this, QStringLiteral("警告"), word); }

void OcrParameter::closeMain() {}

// Returns without waiting: each run is only asked to stop, and pictures in work still finish. The
// cast is needed because the retired list also holds previews.
void OcrParameter::stopRuns() {
    // A replaced run may still be the one recognising: the newest waits for it.
    for (QThread* w : retired_.live())
        if (auto* run = qobject_cast<NowThread*>(w))
            run->requestStop();
    if (thread1)
        thread1->requestStop();
}

void OcrParameter::check_token() {
    if (!pagekit::mainWinOf(communication))
        return;
    stopRuns();
}

void OcrParameter::end_thread() {
    if (!thread1)
        return;
    stopRuns();
    emit WidgetColorSignal(QStringLiteral("fail"));
}

void OcrParameter::startOcr() {
    ResultStash = 0;
    if (auto* main = pagekit::mainWinOf(communication)) {
        common::printLine(QStringLiteral("从切分PDF隔页界面中获取参数"));
        emit main->OcrParamSignal();
    }
    Finishlabel->hide();
    OcrPBar->setValue(0);
    OcrPBar->setTextVisible(true);
    const plinth::Token signIn = token.get();
    try {
        OcrNum = hostOf(host()).GetFunNum(QStringLiteral("OCR"), signIn);
    } catch (const std::exception& e) {
        warningBox(this, QStringLiteral("警告"), pagekit::shownHostFailure(common::errorText(e)));
        return;
    }
    common::printLine(OcrNum.text());
    bool signedIn;
    try {
        signedIn = hostOf(host()).CheckToken(signIn).truthy();
    } catch (const std::exception& e) {
        warningBox(this, QStringLiteral("警告"), pagekit::shownHostFailure(common::errorText(e)));
        return;
    }
    if (!signedIn) {
        warningBox(this, QStringLiteral("警告"), QStringLiteral("请您先登录"));
        return;
    }
    // A count that converts to no whole number takes the count-0 road.
    if (OcrNum.wholeNumber().value_or(0) > 0) {
        true_run();
    } else {
        emit WidgetColorSignal(QStringLiteral("fail"));
        warningBox(this, QStringLiteral("警告"), QStringLiteral("可用OCR数量为0，如需继续使用请联系技术人员"));
    }
}

void OcrParameter::true_run() {
    bool started = false;
    try {
        formkit::disableInPlace(pushButton);
        pushButton->setText(QStringLiteral("正在运行请稍等"));
        QtextEdit->clear();
        const QString root = filePath();
        {
            std::lock_guard<std::mutex> lock(lock_);
            view_.startTime = common::recordStamp();
        }
        auto* worker = new NowThread(user, root, this, 4, token.get(), host());
        retired_.add(thread1.data());
        thread1 = worker;
        common::printLine(QStringLiteral("可以的OCR数量"));
        common::printLine(OcrNum.text());
        emit OCRSignal(QStringLiteral("开始"));
        started = true;
        const auto count = OcrNum.wholeNumber();
        if (!count)
            FOLVANE_FAIL(QStringLiteral("剩余OCR数量不是整数: ") + OcrNum.text());
        worker->OCR_num = plinth::HostAnswer::fromNumber(*count);
        worker->OCRtoken = ocrToken();
        worker->waits = waits;
        connect(worker, &QThread::finished, this, &OcrParameter::ThreadFinished);
        worker->start();
    } catch (const std::exception& e) {
        common::printTrace(e);
        // Nothing runs: the page must not stay locked, nor the results page.
        pushButton->setEnabled(true);
        pushButton->setText(QStringLiteral("识别"));
        if (started)
            emit OCRSignal(QStringLiteral("完成"));
    }
}

void OcrParameter::reloadBtn(const QString& p_str) {
    formkit::insertShown(QtextEdit, p_str);
    emit ProcessBar_signal(3);
    pushButton->setEnabled(true);
    pushButton->setText(QStringLiteral("识别"));
}

void OcrParameter::ThreadFinished() {
    // Only the current run's end unlocks the page and the results page; an
    // earlier run that ends later must not unlock them while a new one runs.
    if (sender() && sender() != thread1.data())
        return;
    emit OCRSignal(QStringLiteral("完成"));
    pushButton->setEnabled(true);
    pushButton->setText(QStringLiteral("识别"));
    completeBar();
}

void OcrParameter::showEvent(QShowEvent* event) {
    try {
        if (!pagekit::mainWinOf(communication))
            throw plinth::HostError(QStringLiteral("没有主窗口，无法获取OCRtoken"));
        plinth::FunctionObject* entry = pagekit::entryOf(communication);
        setOCRtoken(hostOf(entry).GetFunctionToken(token.get(), 4));
    } catch (const std::exception& e) {
        warningBox(this, QStringLiteral("警告"), common::errorText(e));
    }
    QWidget::showEvent(event);
}

void OcrParameter::browseOImages() {
    if (auto* main = pagekit::mainWinOf(communication))
        emit main->OcrParamSignal();
    auto* worker = new PicThread(this);
    retired_.add(picthread.data());
    picthread = worker;
    worker->FilePath = filePath();
    worker->start();
}

void OcrParameter::openPreview(const QString& path) {
    if (openDocument(path))
        return;
    // On a line of its own: a run's final text ends without a line break.
    const QString shown = QtextEdit->toPlainText();
    printtext((shown.isEmpty() || shown.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n")) +
              QStringLiteral("无法打开预览图片，请手动打开：") + QDir::toNativeSeparators(path) + QStringLiteral("\n"));
}

}  // namespace TextHarvest
