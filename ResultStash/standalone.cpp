// The results page on its own: no main window, no token, no entry.
// --quit-after MS ends the event loop after MS milliseconds.
#include "ResultStash.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ResultStash::ResultStash page;
    page.show();
    const QStringList args = QApplication::arguments();
    const int at = args.indexOf(QStringLiteral("--quit-after"));
    if (at >= 0 && at + 1 < args.size())
        QTimer::singleShot(args[at + 1].toInt(), &app, &QCoreApplication::quit);
    return app.exec();
}
