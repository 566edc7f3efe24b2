/*
 * Loads the plug-in entry into this process and works its pages through their own widgets. Each
 * stage fills in fields, starts a clock, clicks, and then pumps the event loop until the page's
 * end condition holds. Boxes are answered by hooks that record them, since a modal box would wait
 * for a user and stall the run. The hooks, the host services and the current folder belong to the
 * whole process, so only one Chain should exist at a time.
 */
#include "chaindrive.h"

#include "DividerHuntPic.h"
#include "Helmstead.h"
#include "MainWin.h"
#include "OcrParameter.h"
#include "OcrTable.h"
#include "ResultStash.h"
#include "RunThread.h"
#include "SplitPdf.h"
#include "desktophost.h"
#include "entryplugin.h"
#include "failure.h"
#include "localhost.h"
#include "pagedialogs.h"
#include "pageboxes.h"
#include "runThread.h"
#include "seams.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

namespace chaindrive {

namespace {
QString u(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

namespace {

// Both box hooks call this without checking it, so it must be set for as long as they are
// installed; calling an empty std::function throws.
std::function<void(const QString&, const QString&)> keeper;

struct AnsweringDialogs : DividerHunt::PageDialogs {
    void warning(QWidget*, const QString& title, const QString& text) override { keeper(title, text); }
    bool question(QWidget*, const QString& title, const QString& text) override {
        keeper(title, text);
        return true;
    }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return QString(); }
};

}  // namespace

void answerPageBoxes(const std::function<void(const QString&, const QString&)>& keep) {
    keeper = keep;
    DividerHunt::setDialogs(std::make_shared<AnsweringDialogs>());
    ResultStash::setBoxHook([](const ResultStash::BoxRequest& r) {
        keeper(r.title, r.text);
        return r.kind == ResultStash::BoxRequest::Kind::Question ? QMessageBox::Yes : QMessageBox::Ok;
    });
}

// The hooks go first and the keeper last, so no hook is left that could call an empty keeper.
void releasePageBoxes() {
    DividerHunt::setDialogs(nullptr);
    ResultStash::setBoxHook(nullptr);
    keeper = nullptr;
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0. Time is checked only between passes, so a slow event handler can overrun the limit.
// Pumping events is what delivers signals queued from worker threads; the 1 ms sleep keeps the
// loop from spinning.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    // One more pass handles events still queued when the condition came true, before the caller
    // goes on.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return true;
}

Chain::Chain(const QString& workdir) {
    desktop::prepareWorkdir(workdir);
    QDir::setCurrent(workdir);
    // The host is installed before the plug-in is loaded, and the token passed to loadEntry is the
    // same one handed over afterwards.
    host = std::make_shared<plinth::LocalHost>();
    plinth::installHostServices(host);
    QString error;
    const plinth::Token token = host->issueToken();
    entry = plinth::loadEntry(desktop::defaultPluginPath(), nullptr, token, &error);
    if (!entry)
        FOLVANE_FAIL(u("cannot load the plug-in: ") + error);
    desktop::handOverToken(entry, token);
    entry->resize(880, 900);
    entry->show();
    auto* h = qobject_cast<helmstead::Helmstead*>(entry);
    if (!h || !h->MainWin)
        FOLVANE_FAIL(u("the entry holds no main window"));
    main = h->MainWin;
    // These handlers capture this Chain, so they must not outlive it; the destructor deletes the
    // pages holding them and resets the shared ones.
    auto keep = [this](QWidget*, const QString& title, const QString& text) { boxes_ << title + "|" + text; };
    answerPageBoxes([this](const QString& title, const QString& text) { boxes_ << title + "|" + text; });
    main->OcrPWidget->warningBox = keep;
    main->OcrPWidget->informationBox = keep;
    IndexSheet::seams().warning = keep;
    main->SplitPdfWidget->dialogs.warning = keep;
}

// The entry goes first, while the hooks, boxes_ and the host are still there for anything its
// pages do as they close. `main` was taken from the entry and is not deleted separately.
Chain::~Chain() {
    delete entry;
    releasePageBoxes();
    IndexSheet::resetSeams();
    plinth::installHostServices(nullptr);
}

QStringList Chain::takeBoxes() {
    QStringList b = boxes_;
    boxes_.clear();
    return b;
}

QString Chain::workbook() const { return main->TablePath; }

qint64 Chain::cutSeparators(const QString& src, const QString& pics, const QString& processes) {
    auto* p = main->DividerHuntPicWidget;
    p->OldPdfPathEdit->setText(src);
    p->savaOnePdfEdit->setText(pics);
    p->processNumberEdit->setText(processes);
    QElapsedTimer clock;
    clock.start();
    p->StartDividerHuntBtn->click();
    // thread1 may still be null just after the click. The button is checked as well because a
    // finished thread doesn't show that the page has handled the end of its run. The limit,
    // 3600000 ms, is one hour.
    const bool ended =
        waitUntil([&] { return p->thread1 && p->thread1->isFinished() && p->StartDividerHuntBtn->isEnabled(); },
                  3600000);
    return ended ? clock.elapsed() : -1;
}

qint64 Chain::recognise(const QString& top, const QString& bottom, const QString& left, const QString& right,
                        bool paceWaits) {
    auto* p = main->OcrPWidget;
    // The zero pauses are set on the page itself, and a later call with paceWaits true does not
    // put them back.
    if (!paceWaits)
        p->waits = TextHarvest::NowThread::Waits{0, 0, 0, 0, 0};
    int done = 0;
    // Only the signal carrying exactly this text counts as the end; other texts add 0. The lambda
    // writes to the local `done`, so it must be disconnected before returning.
    auto c = QObject::connect(p, &TextHarvest::OcrParameter::OCRSignal, p, [&](const QString& w) { done += w == u("完成"); });
    p->ImagetopEdit->setText(top);
    p->ImageBottomEdit->setText(bottom);
    p->ImageLeftEdit->setText(left);
    p->ImageRightEdit->setText(right);
    QElapsedTimer clock;
    clock.start();
    p->pushButton->click();
    const bool ended = waitUntil([&] { return done > 0 && (!p->thread1 || p->thread1->isFinished()); }, 3600000);
    QObject::disconnect(c);
    return ended ? clock.elapsed() : -1;
}

qint64 Chain::loadResults() {
    auto* p = main->ResultStashWidget;
    QElapsedTimer clock;
    clock.start();
    p->btn2->click();  // the question before the table is emptied: Yes
    const bool ended = waitUntil([&] { return p->thread1 && p->thread1->isFinished() && p->btn2->isEnabled(); }, 3600000);
    return ended ? clock.elapsed() : -1;
}

qint64 Chain::buildTable(const QString& folder, const QString& level) {
    auto* p = main->OcrTableWidget;
    int ends = 0;
    auto c = QObject::connect(p, &IndexSheet::OcrTable::AllBtnEnbSignal, p, [&] { ++ends; });
    QDir().mkpath(folder);
    p->tablePathEdit->setText(folder);
    p->FileDeepEdit->setText(level);
    QElapsedTimer clock;
    clock.start();
    bool ended = true;
    for (QPushButton* b : {p->SaveBtn, p->improveBtn}) {
        // Each button is measured against the count before its own click. If SaveBtn's run raises
        // `ends` from 0 to 1, improveBtn starts with before = 1 and needs a second signal, so the
        // first run's end can't pass for its own.
        const int before = ends;
        b->click();
        ended = ended && waitUntil([&] { return ends > before && p->SaveBtn->isEnabled(); }, 3600000);
    }
    QObject::disconnect(c);
    return ended ? clock.elapsed() : -1;
}

qint64 Chain::split(const QString& out, const QString& moved, bool keepSeparators) {
    auto* p = main->SplitPdfWidget;
    int ends = 0;
    auto c = QObject::connect(p, &BinderCarve::SplitPdf::btnEnSignal, p, [&] { ++ends; });
    p->pdfPathEdit->setText(out);
    p->movePathEdit->setText(moved);
    p->checkBox->setChecked(keepSeparators);
    QElapsedTimer clock;
    clock.start();
    p->startBtn->click();
    // `ends` starts at 0 on each call, so a signal from an earlier split can't satisfy this wait.
    const bool ended = waitUntil([&] { return ends > 0 && p->startBtn->isEnabled(); }, 3600000);
    QObject::disconnect(c);
    return ended ? clock.elapsed() : -1;
}

}  // namespace chaindrive
