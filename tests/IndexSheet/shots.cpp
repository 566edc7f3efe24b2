// indexsheet_shots FOLDER: the index table page offscreen, as a user sees it
// after restoring its option row, after a build, after a completion and
// after a failed run, written as FOLDER/indexsheet-<step>.png. Run with
// QT_QPA_PLATFORM=offscreen.
#include "OcrTable.h"
#include "runThread.h"

#include "MainWinSignals.h"
#include "formkit.h"
#include "scriptedhost.h"
#include "sqlitedb.h"
#include "textvault.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A widget and a host object in one, so the same instance can be given the scripted host and stand
// behind the main window.
class Entry : public QWidget, public plinth::FunctionObject {};

// Waits for the worker first and delivers events second. While `wait()` blocks the GUI thread,
// whatever the worker queued for the page stays pending, so a picture taken without the rounds
// below could miss the end of the run.
void runToEnd(IndexSheet::OcrTable& page) {
    if (page.thread1)
        page.thread1->wait();
    // More than one round, because a handler run by the first can post further events.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

bool shot(QWidget& page, const QDir& folder, const char* step) {
    return formkit::saveShot(page, folder.absoluteFilePath(QStringLiteral("indexsheet-%1.png").arg(QString::fromLatin1(step))));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    formkit::useDesignFont();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: indexsheet_shots FOLDER\n");
        return 2;
    }
    // Made absolute before the working folder changes below, otherwise a relative FOLDER would
    // land in the temporary folder and vanish with it.
    const QDir folder(QDir(args.at(1)).absolutePath());
    QTemporaryDir work;
    if (!QDir().mkpath(folder.path()) || !work.isValid())
        return 1;
    QDir::setCurrent(work.path());
    QDir().mkpath(QStringLiteral("database"));
    QDir().mkpath(QStringLiteral("out"));
    {
        // The block closes the connection before the page opens the same file.
        sqlitedb::Connection db(QStringLiteral("database/userOption.db"), sqlitedb::Connection::Mode::OpenOrCreate);
        db.run(QStringLiteral("create table Useroption(name, value1, value2, value3, value4, value5, value6, value7)"));
        db.run(QStringLiteral("insert into Useroption(name, value1, value2) values (?, ?, ?)"),
               {QStringLiteral("SqlExcel"), QDir::current().absoluteFilePath(QStringLiteral("out")), QStringLiteral("3")});
    }
    // Has to come before the next block, which opens the database without creating it and inserts
    // straight into TB_OCR.
    textvault::creat_tb();
    {
        sqlitedb::Connection db(QStringLiteral("database/txt_OCR.db"), sqlitedb::Connection::Mode::OpenOnly);
        const char* rows[][3] = {{"B01", "1-1 概况", "0002"}, {"B01", "1 总则", "0003"}, {"B01", "1 附则", "0004"},
                                 {"B01", "2 货币资金", "0006"}, {"B02", "3-2 应收账款", "0001"}};
        for (const auto& r : rows)
            db.run(QStringLiteral("insert into TB_OCR values (?, ?, ?, '0.91', '0.97')"),
                   {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])});
    }

    auto host = std::make_shared<plinth::ScriptedHost>();
    Entry entry;
    entry.setHostServices(host);
    auto* main = new pagekit::MainWinSignals(&entry);
    // Built only after both databases are filled, since the constructor reads the option row and
    // the first picture is taken before any click.
    auto* page = new IndexSheet::OcrTable(main, QStringLiteral("token"));
    page->resize(890, 472);
    bool ok = shot(*page, folder, "restored");
    page->SaveBtn->click();
    runToEnd(*page);
    // `shot` stands left of `&&`, so a failed picture doesn't keep the later ones from being
    // written, yet still turns the exit code to 1.
    ok = shot(*page, folder, "build") && ok;
    page->improveBtn->click();
    runToEnd(*page);
    ok = shot(*page, folder, "completion") && ok;
    {
        sqlitedb::Connection db(QStringLiteral("database/txt_OCR.db"), sqlitedb::Connection::Mode::OpenOnly);
        // Provokes the failed run: the next build finds the database file but no table in it.
        db.run(QStringLiteral("drop table TB_OCR"));
    }
    page->SaveBtn->click();
    runToEnd(*page);
    ok = shot(*page, folder, "error") && ok;
    delete page;
    return ok ? 0 : 1;
}
