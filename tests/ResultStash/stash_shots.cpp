// stash_shots FOLDER: the results page in five states, as PNG files for a
// look by eye: idle, mid-load, a complete load, a failed load and a refused
// start. The loads are real ones, in a scratch working folder.
#include "MainWinSignals.h"
#include "ResultStash.h"
#include "RunThread.h"
#include "formkit.h"
#include "functionobject.h"
#include "pageboxes.h"
#include "scriptedhost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// Serves as the page's parent widget and as the holder of the scripted host.
class Entry : public QWidget, public plinth::FunctionObject {};

// Creates the parent folders first, so a tree can be written file by file in any order.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

QByteArray result(const char* text) {
    return QByteArray("{\"TextDetections\": [{\"DetectedText\": \"") + text + "\", \"Confidence\": 97}]}";
}

// Several rounds, because handling one queued report can post another event, such as a repaint.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Settles before grabbing, so callers may come here straight after waiting for a worker whose
// reports are still queued.
bool save(QWidget& page, const QString& folder, const char* name) {
    settle();
    return formkit::saveShot(page, QDir(folder).filePath(QString::fromLatin1(name) + ".png"));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    formkit::useDesignFont();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: stash_shots FOLDER\n");
        return 2;
    }
    // Resolved while the caller's working folder is still current. After the switch below, a
    // relative path would point into the scratch folder.
    const QString out = QDir(args[1]).absolutePath();
    QDir().mkpath(out);
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    auto host = std::make_shared<plinth::ScriptedHost>();
    Entry entry;
    entry.setHostServices(host);
    pagekit::MainWinSignals main(&entry);
    auto* page = new ResultStash::ResultStash(&main, plinth::Token(QStringLiteral("tok")), &entry);
    QString folder;
    // Captures `folder` by reference, so each load hands over the value set just before its click.
    QObject::connect(&main, &pagekit::MainWinSignals::ResultStashSignal, [&] { page->OcrPath = folder; });
    // Answers every box at once, so that no dialog waits for a user: Yes to a question, Ok to the
    // rest.
    ResultStash::setBoxHook([](const ResultStash::BoxRequest& r) {
        return r.kind == ResultStash::BoxRequest::Kind::Question ? QMessageBox::Yes : QMessageBox::Ok;
    });
    page->show();
    bool ok = save(*page, out, "idle");

    // Mid-load: what the worker's first reports leave.
    page->startWork();  // the empty folder text: the worker reports it; the look below replaces it
    if (page->thread1)
        page->thread1->wait();
    // The worker's queued reports must be delivered before the state is set by hand, or they would
    // arrive during the next `save` and overwrite it.
    settle();
    page->WidgetColorFun(QString());
    page->loadStarted();
    page->ResultStashPBar->setTextVisible(true);
    page->QEditinsert(QString::fromUtf8("数量相同开始下一步\n正在插入数据库\n"));
    // A fraction, not a percentage: 0.4 puts the bar at 40.
    page->ChangeProcessBar(0.4);
    ok = save(*page, out, "mid-load") && ok;
    // Ends the staged state before the next load, which starts with a click, and Qt ignores clicks
    // on a disabled button.
    page->ReloadBtn();

    // Returns when the thread has ended, with its reports still queued; the `save` that follows
    // delivers them.
    const auto load = [&](const QString& root) {
        folder = root;
        page->btn2->click();
        if (page->thread1)
            page->thread1->wait();
    };
    const QString good = work.filePath("good");
    for (const char* stem : {"a/0001", "a/0002", "b/0001"}) {
        write(good + "/" + stem + ".jpg", "j");
        write(good + "/" + stem + ".json", result("3-2 货币资金"));
    }
    load(good);
    ok = save(*page, out, "complete") && ok;

    const QString bad = work.filePath("bad");
    write(bad + "/a/0001.jpg", "j");
    write(bad + "/a/0001.json", result("3-2 货币资金"));
    write(bad + "/a/0002.jpg", "j");
    // A byte order mark and an object without detections. The pairs before and after it are well
    // formed, so this file alone makes the load fail, and it does so partway through.
    write(bad + "/a/0002.json", "\xEF\xBB\xBF{}");
    write(bad + "/a/0003.jpg", "j");
    write(bad + "/a/0003.json", result("x"));
    load(bad);
    ok = save(*page, out, "failed") && ok;

    // Sent before the click, so that the page refuses this start. Nothing is waited for here, as
    // no new load begins.
    emit page->OCRSignal(QString::fromUtf8("开始"));
    page->btn2->click();
    ok = save(*page, out, "refused") && ok;
    // Deleted by hand while the host, the entry and the main window still exist. Qt takes the page
    // off its parent's list, so the entry doesn't delete it again.
    delete page;
    return ok ? 0 : 1;
}
