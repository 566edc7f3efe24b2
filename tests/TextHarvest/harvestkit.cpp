/*
 * Gives each test a temporary working folder, a scripted host behind an entry widget, and a page
 * whose signals and boxes are written to lists. SetUp prepares folder, settings and host; makePage
 * then builds the page and attaches the recorder, and makeWorker builds a thread over the same
 * page and entry. Signals sent from a worker thread reach the recorder through the GUI thread's
 * event queue, so a test has to process events before it reads the lists. TearDown releases the
 * objects first and restores settings and folder after them.
 */
#include "harvestkit.h"

#include "readout_client.h"
#include "settings.h"
#include "cutjpg.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace harvestkit {

void ensureApp() {
    if (QCoreApplication::instance())
        return;
    // QApplication keeps references to argc and argv for its whole life, so they are static.
    static int argc = 1;
    static char name[] = "textharvest_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void drainEvents() {
    // Ends after three rounds in a row without an event, about 15 ms; one handled event restarts
    // the count, since it may have posted more.
    for (int quiet = 0; quiet < 3;) {
        QCoreApplication::sendPostedEvents();
        // processEvents leaves deleteLater requests made outside an event loop pending, so they
        // are sent by type here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (QCoreApplication::instance()->thread()->eventDispatcher()->processEvents(QEventLoop::AllEvents))
            quiet = 0;
        else
            ++quiet;
        QThread::msleep(5);
    }
}

Recorder::Recorder(TextHarvest::OcrParameter* page) {
    using P = TextHarvest::OcrParameter;
    auto text = [this](const char* name) {
        return [this, name](const QString& v) { events << QString::fromUtf8(name) + QLatin1Char('|') + v; };
    };
    connect(page, &P::signal1, this, text("signal1"));
    connect(page, &P::signal2, this, text("signal2"));
    connect(page, &P::warning_signal, this, text("warning_signal"));
    connect(page, &P::Ocr_signal, this, text("Ocr_signal"));
    connect(page, &P::WidgetColorSignal, this, text("WidgetColorSignal"));
    connect(page, &P::OCRSignal, this, text("OCRSignal"));
    connect(page, &P::child_token_signal, this, [this] { events << QStringLiteral("child_token_signal|"); });
    connect(page, &P::ProcessBar_signal, this,
            [this](double v) { events << QStringLiteral("ProcessBar_signal|") + QString::number(v); });
    // Plain callables, not connections: they hold the recorder's address and are valid only while
    // it lives.
    auto box = [this](QWidget*, const QString& title, const QString& t) { boxes << title + QLatin1Char('|') + t; };
    page->warningBox = box;
    page->informationBox = box;
    page->openDocument = [this](const QString& p) {
        opened << p;
        return true;
    };
}

QStringList Recorder::named(const QString& name) const {
    QStringList out;
    // The bar is part of the match, so "signal1" does not pick up "signal10|x". A bar inside the
    // value stays: "signal1|a|b" gives "a|b".
    for (const QString& e : events)
        if (e.startsWith(name + QLatin1Char('|')))
            out << e.mid(name.size() + 1);
    return out;
}

void HarvestTest::SetUp() {
    ensureApp();
    ASSERT_TRUE(dir.isValid());
    oldCwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QFile ini(dir.filePath("harvest.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("READOUT_CLIENT=scripted\n");
    ini.close();
    settings::useFile(dir.filePath("harvest.ini"));
    readout_client::scripted::clear();
    // Process-wide and not reset by TearDown; setting it here undoes what an earlier test chose.
    TextHarvest::setPicSizeThreshold(1e12);
    host = std::make_shared<plinth::ScriptedHost>();
    entry = std::make_unique<Entry>();
    entry->setHostServices(host);
}

void HarvestTest::TearDown() {
    rec.reset();
    ownedPage.reset();
    main.reset();
    drainEvents();
    readout_client::scripted::clear();
    settings::useFile(QString());
    // The temporary folder is removed later, with the fixture, and Windows does not remove a
    // folder that is still the current one.
    QDir::setCurrent(oldCwd);
}

void HarvestTest::makePage(bool withMainWindow) {
    if (withMainWindow) {
        main = std::make_unique<pagekit::MainWinSignals>(entry.get());
        main->communication = entry.get();
        page = new TextHarvest::OcrParameter(main.get(), QStringLiteral("T-page"), entry.get());
    } else {
        ownedPage = std::make_unique<TextHarvest::OcrParameter>(nullptr, QStringLiteral("T-page"), entry.get());
        page = ownedPage.get();
    }
    page->waits = TextHarvest::NowThread::Waits{0, 0, 0, 0, 0};
    page->setOCRtoken(QStringLiteral("svc"));
    // Made last, so signals sent while the page is built and given its token are not in the lists.
    rec = std::make_unique<Recorder>(page);
}

std::unique_ptr<TextHarvest::NowThread> HarvestTest::makeWorker(const QString& root, int64_t count,
                                                                 const QString& serviceToken) {
    if (!page)
        makePage();
    auto worker = std::make_unique<TextHarvest::NowThread>(QString(), root, page, 4, QStringLiteral("T-worker"),
                                                           entry.get());
    worker->OCR_num = plinth::HostAnswer::fromNumber(count);
    worker->OCRtoken = serviceToken;
    worker->waits = page->waits;
    return worker;
}

void HarvestTest::runToEnd(TextHarvest::NowThread& worker) {
    worker.start();
    QElapsedTimer clock;
    clock.start();
    // Short waits alternate with event processing so that queued signals are delivered during the
    // run; after 120 s the loop ends either way.
    while (!worker.wait(10) && clock.elapsed() < 120000)
        QCoreApplication::processEvents();
    drainEvents();
}

QString HarvestTest::path(const QString& relative) const { return dir.filePath(relative); }

QString HarvestTest::picture(const QString& relative, const QSize& size, QColor colour) {
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(p, "JPG")) << p.toStdString();
    return p;
}

void HarvestTest::file(const QString& relative, const QByteArray& content) {
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray HarvestTest::bytes(const QString& relative) const {
    QFile f(path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace harvestkit
