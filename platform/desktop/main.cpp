// folvane: the desktop program. Runs the plug-in on this machine as its host
// would: a local host answers the account operations, the entry is loaded
// from the plug-in library and shown in a working folder of its own.
//
//   folvane [--workdir DIR] [--sign-in] [--quit-after MS] [--shot FILE] [--shot-content FILE] [--entry PATH]
#include "desktophost.h"

#include "entryplugin.h"
#include "failure.h"
#include "formkit.h"
#include "pathjoin.h"
#include "textfile.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPixmap>
#include <QScrollArea>
#include <QTimer>

namespace {

// On Linux and the BSD, one non-empty variable of the three is enough. Only the environment is
// read, so a stale DISPLAY still passes here. Other systems are taken to have a display.
bool hasDisplay() {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, whose constructor ends the process by itself when it finds no
    // usable display; here the user gets a hint and exit code 2 instead.
    if (!hasDisplay()) {
        common::printErrorLine(QStringLiteral("folvane: no display. Run it under a virtual one, e.g. `xvfb-run scripts/run`, or\n"
                           "without any window: `QT_QPA_PLATFORM=offscreen scripts/run --quit-after 3000 --shot "
                           "folvane.png`."));
        return 2;
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("folvane"));
    formkit::useDesignFont();

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Folvane-4文件拆分与加书签"));
    cli.addHelpOption();
    const QCommandLineOption workdirOpt(QStringLiteral("workdir"), QStringLiteral("Working folder."),
                                        QStringLiteral("DIR"), desktop::defaultWorkdir());
    const QCommandLineOption signInOpt(QStringLiteral("sign-in"),
                                       QStringLiteral("Start without a token: the plug-in signs in against a "
                                                      "loopback account service."));
    const QCommandLineOption quitOpt(QStringLiteral("quit-after"), QStringLiteral("Quit after MS milliseconds."),
                                     QStringLiteral("MS"));
    const QCommandLineOption shotOpt(QStringLiteral("shot"), QStringLiteral("Save a picture of the window to FILE "
                                                                            "before quitting."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption contentShotOpt(QStringLiteral("shot-content"),
                                            QStringLiteral("Save a picture of the whole main window (all five "
                                                           "pages) to FILE before quitting."),
                                            QStringLiteral("FILE"));
    // Not "--plugin": Qt's own start-up takes that one.
    const QCommandLineOption pluginOpt(QStringLiteral("entry"), QStringLiteral("The plug-in library to load."),
                                       QStringLiteral("PATH"), desktop::defaultPluginPath());
    cli.addOptions({workdirOpt, signInOpt, quitOpt, shotOpt, contentShotOpt, pluginOpt});
    // Ends the process itself for --help or an unknown option, so nothing below runs in those
    // cases.
    cli.process(app);
    // After the command line, whose help is in English like its options.
    const auto qtTexts = desktop::useChineseQtTexts();
    bool quitOk = true;
    // toInt clears quitOk on text that is no whole number: "3s" is refused that way, "-5" parses
    // but fails the range test, and "0" passes. Without the option quitOk stays true.
    const int quitAfter = cli.isSet(quitOpt) ? cli.value(quitOpt).toInt(&quitOk) : 0;
    if (!quitOk || quitAfter < 0) {
        common::printErrorLine(QStringLiteral("folvane: --quit-after takes a whole number of milliseconds, 0 or more"));
        return 2;
    }

    // Relative paths are resolved here, while the current folder is still the caller's. After
    // setCurrent below, "--shot a.png" would land in the working folder instead.
    const QString shot = cli.isSet(shotOpt) ? QDir::current().absoluteFilePath(cli.value(shotOpt)) : QString();
    const QString contentShot =
        cli.isSet(contentShotOpt) ? QDir::current().absoluteFilePath(cli.value(contentShotOpt)) : QString();
    const QString workdir = QDir::current().absoluteFilePath(cli.value(workdirOpt));
    const QString plugin = QDir::current().absoluteFilePath(cli.value(pluginOpt));
    auto host = std::make_shared<plinth::LocalHost>();
    // Declared outside the try block so that the account service keeps running through the event
    // loop, until main returns.
    std::unique_ptr<account_service::AccountService> account;
    plinth::Token token;
    try {
        // The folder has to exist before it can become the current one, and the host services are
        // installed before the entry is loaded.
        desktop::prepareWorkdir(workdir);
        QDir::setCurrent(workdir);
        plinth::installHostServices(host);
        if (cli.isSet(signInOpt))
            account = desktop::startDemoAccount(workdir, host);
        // With --sign-in the token is the empty text, not the "no value" kind.
        token = cli.isSet(signInOpt) ? plinth::Token(QString()) : host->issueToken();
    } catch (const std::exception& e) {
        common::printErrorLine(QStringLiteral("folvane: ") + common::errorText(e));
        return 1;
    }
    common::printLine(QStringLiteral("folvane: working folder ") + common::shownPath(workdir));

    QString error;
    // Without a parent widget, the entry belongs to main, which deletes it after the event loop.
    QWidget* entry = plinth::loadEntry(plugin, nullptr, token, &error);
    if (!entry) {
        common::printErrorLine(QStringLiteral("folvane: cannot load the plug-in ") + common::shownPath(plugin) +
                               QStringLiteral(": ") + error);
        return 1;
    }
    desktop::handOverToken(entry, token);
    entry->resize(880, 900);
    entry->show();

    // Tests the option rather than the number, since 0 is a valid delay. Both pictures are taken
    // only in this timer, so they need --quit-after too.
    if (cli.isSet(quitOpt)) {
        QTimer::singleShot(quitAfter, &app, [&] {
            int code = 0;
            // Takes the entry at its window size, without what is scrolled out of view.
            if (!shot.isEmpty() && !entry->grab().save(shot)) {
                common::printErrorLine(QStringLiteral("folvane: cannot save ") + shot);
                code = 1;
            }
            auto* area = qobject_cast<QScrollArea*>(entry);
            // Grabs the scroll area's inner widget at its full size. An entry that is no scroll
            // area, or has no inner widget, counts as a failed save. A failed first picture
            // doesn't stop this one.
            if (!contentShot.isEmpty() && !(area && area->widget() && area->widget()->grab().save(contentShot))) {
                common::printErrorLine(QStringLiteral("folvane: cannot save ") + contentShot);
                code = 1;
            }
            // Makes exec return this code, which becomes the program's exit code.
            app.exit(code);
        });
    }
    const int code = app.exec();
    // Widgets must go while the QApplication still exists, and the entry goes before its host
    // services are withdrawn.
    delete entry;
    plinth::installHostServices(nullptr);
    return code;
}
