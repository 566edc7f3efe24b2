// BinderCarve_shots FOLDER: the volume splitting page in six states, as
// PNG files for a look by eye (restored folders, a refused start, a run under
// way, a run with a failed volume, a completed run, a failed run). Run with QT_QPA_PLATFORM=offscreen.
#include "SplitPdf.h"

#include "MainWinSignals.h"
#include "failure.h"
#include "formkit.h"
#include "prefstore.h"
#include "scriptedhost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>

#include <cstdio>

namespace {

class Entry : public QWidget, public plinth::FunctionObject {};

// Texts and colours from the worker arrive through the event queue, so the queue is emptied before
// the picture is taken.
bool save(QWidget& page, const QString& path) {
    QCoreApplication::processEvents();
    return formkit::saveShot(page, path);
}

// Waits for the worker first and runs the events afterwards, because its last signals are still
// queued when it ends. Several rounds let slots that post further events finish too. A page that
// has not started a run has no thread to wait for.
void settle(BinderCarve::SplitPdf& page) {
    if (page.thread1)
        page.thread1->waitEnded();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    formkit::useDesignFont();
    if (argc != 2) {
        std::fprintf(stderr, "usage: BinderCarve_shots FOLDER\n");
        return 2;
    }
    const QString shots = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(shots);
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    for (const char* f : {"src", "卷册输出", "已处理"})
        QDir().mkpath(QString::fromUtf8(f));
    QFile book(QStringLiteral("表.xlsx"));
    book.open(QIODevice::WriteOnly);
    book.write("x");
    book.close();
    const QString out = work.filePath(QStringLiteral("卷册输出"));
    const QString moved = work.filePath(QStringLiteral("已处理"));
    prefstore::InsertDb({QStringLiteral("splitPdf"), out, QString(), QString(), QString(), moved});

    auto host = std::make_shared<plinth::ScriptedHost>();
    Entry entry;
    entry.setHostServices(host);
    pagekit::MainWinSignals main(&entry);
    BinderCarve::SplitPdf page(&main, QStringLiteral("token"));
    QObject::connect(&main, &pagekit::MainWinSignals::DividerHuntSignal, [&] {
        page.DividerHuntOldPath = work.filePath(QStringLiteral("src"));
        page.DividerHuntSavaPath = page.pdfPathEdit->text();
        page.TablePath = work.filePath(QStringLiteral("表.xlsx"));
    });
    page.setParent(nullptr);  // shown alone, not inside the fake main window
    page.show();
    bool ok = save(page, shots + QStringLiteral("/1-restored.png"));

    page.movePathEdit->clear();
    page.startBtn->click();
    ok &= save(page, shots + QStringLiteral("/2-refused.png"));

    page.movePathEdit->setText(moved);
    QSemaphore release;
    page.splitter = [&](const QString&, const QString&, const QString&, bool, const common::TextSink& sink,
                        const QString&, const volume_cleave::SplitNotes& notes) {
        sink(out + QStringLiteral("/第3章  附注.pdf,中包含特别符号无法创建文件， 原pdf文件为") + work.filePath("src/扫描1.pdf") +
             QStringLiteral("\n"));
        notes.failedVolume();
        release.acquire();
        return volume_cleave::SourceNames{std::nullopt, QStringLiteral("扫描2")};
    };
    page.startBtn->click();
    for (int i = 0; i < 50 && !page.plainTextEdit->toPlainText().contains(QStringLiteral("原pdf")); ++i) {
        QThread::msleep(20);
        QCoreApplication::processEvents();
    }
    ok &= save(page, shots + QStringLiteral("/3-running.png"));
    release.release();
    settle(page);
    ok &= save(page, shots + QStringLiteral("/4-volume-failed.png"));

    page.splitter = [&](const QString&, const QString&, const QString&, bool, const common::TextSink&,
                        const QString&, const volume_cleave::SplitNotes&) {
        return volume_cleave::SourceNames{std::nullopt};  // 扫描2 has moved already
    };
    page.startBtn->click();
    settle(page);
    ok &= save(page, shots + QStringLiteral("/5-completed.png"));

    page.splitter = [&](const QString&, const QString&, const QString&, bool, const common::TextSink&,
                        const QString&, const volume_cleave::SplitNotes&) -> volume_cleave::SourceNames {
        FOLVANE_FAIL(QStringLiteral("[Errno 22] Invalid argument: '") + out + QStringLiteral("/审计?报告.pdf'"));
    };
    page.startBtn->click();
    settle(page);
    ok &= save(page, shots + QStringLiteral("/6-failed.png"));
    return ok ? 0 : 1;
}
