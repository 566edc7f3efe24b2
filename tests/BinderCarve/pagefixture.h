#pragma once
// The volume splitting page in a fake main window with a scripted host, in
// a working folder of its own; the page's boxes and chooser answer from
// scripts, and every page signal is recorded in emission order.
#include "SplitPdf.h"

#include "MainWinSignals.h"
#include "layoutcheck.h"
#include "scriptedhost.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace pagetest {

using Op = plinth::ScriptedHost::Op;

class Entry : public QWidget, public plinth::FunctionObject {};

inline QString u(const char* text) { return QString::fromUtf8(text); }

// What the scripted splitter was called with.
struct SplitCall {
    QString tb, scr, dst, log;
    bool keep = false;
};

// Widgets need the application before the fixture's members are built.
struct WithApp {
    WithApp() { layoutcheck::app(); }
};

class PageTest : public ::testing::Test, private WithApp {
public:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        host = std::make_shared<plinth::ScriptedHost>();
        entry.setHostServices(host);
        QObject::connect(&main, &pagekit::MainWinSignals::DividerHuntSignal, [this] {
            page->DividerHuntOldPath = relayOld;
            page->DividerHuntSavaPath = relaySave.isNull() ? page->pdfPathEdit->text() : relaySave;
            page->TablePath = relayTable;
        });
    }
    void TearDown() override {
        page.reset();
        QDir::setCurrent(previous);
    }

    // Builds the page (after the test has prepared the option store).
    void makePage(bool withMainWindow = true) {
        page = std::make_unique<BinderCarve::SplitPdf>(withMainWindow ? &main : nullptr, QStringLiteral("tok-1"));
        page->dialogs.warning = [this](QWidget*, const QString& title, const QString& text) {
            warnings << title + QLatin1Char('|') + text;
        };
        page->dialogs.chooseFolder = [this](QWidget*, const QString& caption, const QString& folder) {
            chooserCalls << caption + QLatin1Char('|') + folder;
            return chosen;
        };
        const auto record = [this](const QString& what) {
            std::lock_guard<std::mutex> g(lock);
            seen << what;
        };
        using P = BinderCarve::SplitPdf;
        QObject::connect(page.get(), &P::textSignal, page.get(), [=](const QString& t) { record(QStringLiteral("text:") + t); }, Qt::DirectConnection);
        QObject::connect(page.get(), &P::endSignal, page.get(), [=] { record(QStringLiteral("end")); }, Qt::DirectConnection);
        QObject::connect(page.get(), &P::btnEnSignal, page.get(), [=] { record(QStringLiteral("btnEn")); }, Qt::DirectConnection);
        QObject::connect(page.get(), &P::WidgetColorSignal, page.get(), [=](const QString& w) { record(QStringLiteral("color:") + w); }, Qt::DirectConnection);
    }

    QString path(const QString& name) const { return work.filePath(name); }
    QString mkdir(const QString& name) {
        QDir(work.path()).mkpath(name);
        return path(name);
    }
    void writeFile(const QString& p, const QByteArray& bytes) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Folders that pass the page's and the run's checks, and a workbook path.
    void validRun() {
        page->pdfPathEdit->setText(mkdir(QStringLiteral("out")));
        page->movePathEdit->setText(mkdir(QStringLiteral("moved")));
        relayOld = mkdir(QStringLiteral("src"));
        relayTable = path(QStringLiteral("表.xlsx"));
        writeFile(relayTable, "xlsx");
    }
    // A splitter that records its call, emits `texts` and returns `names`.
    void scriptSplitter(const volume_cleave::SourceNames& names, const QStringList& texts = {}) {
        page->splitter = [this, names, texts](const QString& tb, const QString& scr, const QString& dst, bool keep,
                                              const common::TextSink& sink, const QString& log, const volume_cleave::SplitNotes&) {
            splitCalls.push_back({tb, scr, dst, log, keep});
            for (const QString& t : texts)
                sink(t);
            return names;
        };
    }

    // Clicks the start button, waits for the run and lets the page's slots run.
    void start() {
        seen.clear();
        page->startBtn->click();
        finish();
    }
    void finish() {
        if (page->thread1)
            page->thread1->waitEnded();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    QStringList logFiles() const {
        return QDir(work.filePath(QStringLiteral("log"))).entryList(QDir::Files);
    }
    QString runLog() const {
        const QStringList files = logFiles();
        if (files.size() != 1)
            return QStringLiteral("<%1 log files>").arg(files.size());
        QFile f(work.filePath(QStringLiteral("log/") + files.front()));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    bool idle() const {
        return page->startBtn->isEnabled() && page->startBtn->text() == u("单步执行") &&
               !page->pdfPathEdit->isReadOnly() && !page->movePathEdit->isReadOnly();
    }
    QString frame() const { return page->widget_5->styleSheet(); }

    QTemporaryDir work;
    QString previous;
    std::shared_ptr<plinth::ScriptedHost> host;
    Entry entry;
    pagekit::MainWinSignals main{&entry};
    std::unique_ptr<BinderCarve::SplitPdf> page;
    // What the fake main window copies into the page at a start (a null
    // save path: the page's own output field).
    QString relayOld, relaySave, relayTable;
    QStringList warnings, chooserCalls;
    QString chosen;
    std::mutex lock;
    QStringList seen;  // page signals, in emission order
    std::vector<SplitCall> splitCalls;
};

const QString kRed = QStringLiteral("border-width: 2px;border-style: solid;border-color: rgb(255,0,0);");
const QString kGreen = QStringLiteral("border-width: 2px;border-style: solid;border-color: rgb(32,205,32);");
const QString kBlack = QStringLiteral("border-width: 2px;border-style: solid;border-color: rgb(0,0,0);");

}  // namespace pagetest
