/*
 * Shares one QApplication and one parsed corpus across the test process, while each test gets its
 * own folders. SetUp fills those folders and must run before useSettings, which derives its script
 * and settings paths from them. TearDown undoes the process-wide state: box handlers, settings
 * file and current folder.
 */
#include "chainrig.h"

#include "chaindrive.h"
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
    // QApplication keeps referring to argc and argv after construction, so they must be static.
    static int argc = 1;
    static char name[] = "e2e_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

}  // namespace

const QString& corpusFolder() {
    static const QString folder = QString::fromUtf8(FOLVANE_E2E_CORPUS);
    return folder;
}

const chaincheck::sc::Corpus& corpus() {
    static const chaincheck::sc::Corpus c = chaincheck::sc::readTruth(corpusFolder());
    return c;
}

void ChainTest::SetUp() {
    ensureApp();
    ASSERT_TRUE(work_.isValid());
    oldCwd_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work_.path()));
    src = path("src");
    pics = path("pics");
    out = path("volumes");
    moved = path("done");
    copyTree(corpusFolder() + "/src", src);
    for (const QString& f : {pics, out, moved})
        QDir().mkpath(f);
    // The handler captures its own shared_ptr, so the list lives as long as the handler does.
    chaindrive::answerPageBoxes([b = boxes](const QString& title, const QString& text) { b->shown << title + "|" + text; });
}

void ChainTest::TearDown() {
    chaindrive::releasePageBoxes();
    settings::useFile(QString());
    // Leaves the temporary folder before work_ removes it on destruction.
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
