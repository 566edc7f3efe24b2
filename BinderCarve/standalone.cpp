// The volume splitting page alone, without a main window:
//   BinderCarveStandalone [--quit-after MS]
#include "SplitPdf.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    BinderCarve::SplitPdf page;
    page.show();
    const QStringList args = QCoreApplication::arguments();
    const int at = args.indexOf(QStringLiteral("--quit-after"));
    if (at >= 0 && at + 1 < args.size())
        QTimer::singleShot(args[at + 1].toInt(), &app, &QCoreApplication::quit);
    return app.exec();
}
