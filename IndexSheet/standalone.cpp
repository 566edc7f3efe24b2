// The index table page alone, without a main window or host: it restores
// its fields and shows; a run stops at the token check.
// IndexSheetStandalone [--quit-after MS]
#include "OcrTable.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int at = args.indexOf(QStringLiteral("--quit-after"));
    if (at >= 0 && at + 1 < args.size())
        QTimer::singleShot(args.at(at + 1).toInt(), &app, &QCoreApplication::quit);
    IndexSheet::OcrTable page;
    page.show();
    return app.exec();
}
