#include "chainrig.h"

#include "pagedialogs.h"
#include "pageboxes.h"
#include "readout_client.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace e2e {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

namespace {

void ensureApp() {
    static int argc = 1;
    static char name[] = "e2e_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

struct Made {
    QTemporaryDir dir;
    chaincheck::sc::Corpus corpus;
};

Made& made() {
    static Made* m = [] {
        ensureApp();
        auto* x = new Made;
        x->corpus = chaincheck::sc::make(x->dir.path(), chaincheck::sc::smallCorpus());
        return x;
    }();
    return *m;
}

std::weak_ptr<Boxes> current;

void keep(const QString& title, const QString& text) {
    if (auto b = current.lock())
        b->shown << title + "|" + text;
}

struct PickerDialogs : DividerHunt::PageDialogs {
    void warning(QWidget*, const QString& title, const QString& text) override { keep(title, text); }
    bool question(QWidget*, const QString& title, const QString& text) override {
        keep(title, text);
        return true;
    }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return QString(); }
};

}  // namespace

const QString& corpusFolder() {
    static const QString folder = made().dir.path();
    return folder;
}

const chaincheck::sc::Corpus& corpus() { return made().corpus; }

void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QString& name : source.entryList(QDir::Files | QDir::Hidden))
        QFile::copy(source.filePath(name), QDir(to).filePath(name));
    for (const QString& name : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        copyTree(source.filePath(name), QDir(to).filePath(name));
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return true;
}

void answerBoxes(const std::shared_ptr<Boxes>& boxes) {
    current = boxes;
    DividerHunt::setDialogs(std::make_shared<PickerDialogs>());
    ResultStash::setBoxHook([](const ResultStash::BoxRequest& r) {
        keep(r.title, r.text);
        return r.kind == ResultStash::BoxRequest::Kind::Question ? QMessageBox::Yes : QMessageBox::Ok;
    });
}

void releaseBoxes() {
    DividerHunt::setDialogs(nullptr);
    ResultStash::setBoxHook(nullptr);
    current.reset();
}

void ChainTest::SetUp() {
    ensureApp();
    ASSERT_TRUE(work_.isValid());
    (void)corpusFolder();
    oldCwd_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work_.path()));
    src = path("src");
    pics = path("pics");
    out = path("volumes");
    moved = path("done");
    copyTree(corpusFolder() + "/src", src);
    for (const QString& f : {pics, out, moved})
        QDir().mkpath(f);
    answerBoxes(boxes);
}

void ChainTest::TearDown() {
    releaseBoxes();
    settings::useFile(QString());
    QDir::setCurrent(oldCwd_);
}

void ChainTest::useSettings(bool scripted) {
    const QString script = scripted ? path("readout_script.json") : QString();
    if (scripted)
        chaincheck::writeReadoutScript(corpus(), pics, script);
    chaincheck::useChainSettings(path("folvane.ini"), script, path("log/local_host_usage.txt"));
    readout_client::scripted::clear();  // the script is read again at the next call
}

}  // namespace e2e
