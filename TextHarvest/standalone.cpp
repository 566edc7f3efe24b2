// The picture recognition page alone, without a main window or an entry:
// `TextHarvestStandalone [--quit-after MS]`.
#include "OcrParameter.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const int quit = args.indexOf(QStringLiteral("--quit-after"));
    if (quit >= 0 && quit + 1 < args.size())
        QTimer::singleShot(args[quit + 1].toInt(), &app, &QApplication::quit);
    TextHarvest::OcrParameter page;
    page.setWindowTitle(QStringLiteral("OCR图片功能"));
    // Shown from inside the event loop: the show asks for the service token,
    // and its message box must not run before the loop does.
    QMetaObject::invokeMethod(&page, "show", Qt::QueuedConnection);
    return app.exec();
}
