// A results load of many result files through the page (a local host, the
// event loop running), against the floor of the same rows written one
// connection and one transaction each with textvault::insertRow, in the same
// folder on the same disk.
//
//   ResultStash_bench [files=10000] [folders=500] [work folder=a new one here]
//
// The load's diagnostic lines are sent to /dev/null while it runs; figures go
// to standard error.
#include "MainWinSignals.h"
#include "ResultStash.h"
#include "RunThread.h"
#include "functionobject.h"
#include "localhost.h"
#include "pageboxes.h"
#include "sqlitedb.h"
#include "textvault.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

class Entry : public QWidget, public plinth::FunctionObject {};

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// A picture and a result file of three lines, as the recognition page leaves them.
void makeTree(const QString& root, int files, int folders) {
    const QByteArray picture(4096, 'j');
    for (int k = 0; k < files; ++k) {
        const QString folder = QStringLiteral("%1/volume_%2").arg(root).arg(k % folders, 3, 10, QLatin1Char('0'));
        if (k < folders)
            QDir().mkpath(folder);
        const QString stem = QStringLiteral("%1/%2").arg(folder).arg(k / folders + 1, 4, 10, QLatin1Char('0'));
        write(stem + ".jpg", picture);
        write(stem + ".json",
              QStringLiteral("{\"TextDetections\": [{\"DetectedText\": \"3-%1 货币资金\", \"Confidence\": 99, "
                             "\"Polygon\": [{\"X\": 1, \"Y\": 2}]}, {\"DetectedText\": \"底稿(%2)\", \"Confidence\": "
                             "97.5}, {\"DetectedText\": \"审计报告\", \"Confidence\": 95}], \"RequestId\": \"r\"}")
                  .arg(k)
                  .arg(k % 7)
                  .toUtf8());
    }
}

struct QuietStdout {
    int saved;
    QuietStdout() {
        std::fflush(stdout);
        saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int files = args.size() > 1 ? args[1].toInt() : 10000;
    const int folders = args.size() > 2 ? args[2].toInt() : 500;
    QTemporaryDir made(QDir::current().filePath("ResultStash_bench-XXXXXX"));
    const QString work = args.size() > 3 ? args[3] : made.path();
    QDir().mkpath(work);
    QDir::setCurrent(work);
    const QString root = QDir(work).filePath("pics");
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    makeTree(root, files, folders);

    // Through the page: a click, the question answered, the event loop running.
    auto host = std::make_shared<plinth::LocalHost>(1000, QString(), QDir(work).filePath("usage.txt"));
    Entry entry;
    entry.setHostServices(host);
    pagekit::MainWinSignals main(&entry);
    ResultStash::ResultStash page(&main, host->issueToken(), &entry);
    QObject::connect(&main, &pagekit::MainWinSignals::ResultStashSignal, [&] { page.OcrPath = root; });
    ResultStash::setBoxHook([](const ResultStash::BoxRequest&) { return QMessageBox::Yes; });
    page.show();

    double pageSeconds;
    {
        QuietStdout quiet;
        QElapsedTimer t;
        t.start();
        QEventLoop loop;
        page.btn2->click();
        QObject::connect(page.thread1, &QThread::finished, &loop, &QEventLoop::quit);
        if (!page.thread1->isFinished())
            loop.exec();
        QCoreApplication::sendPostedEvents();
        pageSeconds = t.nsecsElapsed() / 1e9;
    }
    std::vector<sqlitedb::Row> rows;
    {
        sqlitedb::Connection db(textvault::workingDbPath(), sqlitedb::Connection::Mode::ReadOnly);
        rows = db.run(QStringLiteral("select * from TB_OCR")).rows;
    }
    if (int(rows.size()) != files) {
        std::fprintf(stderr, "the load wrote %d rows of %d\n", int(rows.size()), files);
        return 1;
    }

    // The floor: the same rows, a connection and a transaction each.
    textvault::recreateTable();
    QElapsedTimer t;
    t.start();
    for (const auto& r : rows) {
        sqlitedb::Connection db(textvault::workingDbPath(), sqlitedb::Connection::Mode::OpenOnly);
        textvault::insertRow(db, *r[0], *r[1], *r[2], *r[3], *r[4]);
    }
    const double floorSeconds = t.nsecsElapsed() / 1e9;

    std::fprintf(stderr, "%d result files in %d folders (%s)\n", files, folders, qPrintable(work));
    std::fprintf(stderr, "page load:       %8.3f s  %9.1f files/s\n", pageSeconds, files / pageSeconds);
    std::fprintf(stderr, "insertRow loop:  %8.3f s  %9.1f files/s\n", floorSeconds, files / floorSeconds);
    std::fprintf(stderr, "ratio (page / loop time): %.2f (target at most 1.30)\n", pageSeconds / floorSeconds);
    return 0;
}
