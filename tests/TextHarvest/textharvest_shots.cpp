// textharvest_shots FOLDER: the picture recognition page offscreen, as
// FOLDER/textharvest-{idle,midrun,green,red,short}.png, for a look by eye. The
// run uses the scripted host and recognition client. Run with
// QT_QPA_PLATFORM=offscreen.
#include "OcrParameter.h"
#include "PicThread.h"
#include "formkit.h"
#include "readout_client.h"
#include "scriptedhost.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// Drives one page object through two complete runs and saves a picture of it at five moments. The
// states build on one another: the first run gives idle, midrun and green, direct calls then turn
// the page red, and a second run with new pictures and a smaller count leads to short. Settings,
// replies and host answers are in place before the click that uses them. Events are pumped by hand
// throughout, because the page is updated from its worker threads through the event loop.
class Entry : public QWidget, public plinth::FunctionObject {};

// Keeps the event loop turning for at least the given time, so that queued signals and repaints
// happen; a plain sleep would leave the page unchanged.
void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void shot(QWidget& page, const QString& folder, const char* name) {
    const QString path = QDir(folder).filePath(QStringLiteral("textharvest-%1.png").arg(name));
    formkit::saveShot(page, path);
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    formkit::useDesignFont();
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QFile ini(dir.filePath("shots.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("READOUT_CLIENT=scripted\n");
    ini.close();
    settings::useFile(ini.fileName());
    // The 400 ms delay keeps the run going long enough for the midrun shot. Twelve pictures, four
    // at a time, take about 1200 ms, and the shot comes after 500.
    readout_client::scripted::setReply("*", "{\"TextDetections\": []}", 400);
    QDir().mkdir("pics");
    for (int i = 1; i <= 12; ++i) {
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        img.save(QStringLiteral("pics/%1.jpg").arg(i, 4, 10, QLatin1Char('0')), "JPG");
    }
    auto host = std::make_shared<plinth::ScriptedHost>();
    host->answerAlways(plinth::ScriptedHost::Op::GetFunNum, plinth::HostAnswer::fromNumber(12));
    host->answerAlways(plinth::ScriptedHost::Op::EachFunctionNum, plinth::HostAnswer::fromNumber(11));
    Entry entry;
    entry.setHostServices(host);
    TextHarvest::OcrParameter page(nullptr, QStringLiteral("shot"), &entry);
    // A real message box would wait for a click that never comes in an offscreen run.
    page.warningBox = page.informationBox = [](QWidget*, const QString&, const QString&) {};
    page.setFilePath(dir.filePath("pics"));
    page.setOCRtoken("svc");
    page.waits.pictureMs = 0;
    page.ImagetopEdit->setText("1");
    page.show();
    pump(100);
    shot(page, out, "idle");
    page.pushButton->click();
    pump(500);
    shot(page, out, "midrun");
    // Polled with pump instead of QThread::wait, which would block the thread that has to draw the
    // progress.
    while (page.thread1 && !page.thread1->isFinished())
        pump(50);
    // Signals sent just before the thread finished may still be queued; they have to arrive before
    // the shot.
    pump(200);
    shot(page, out, "green");
    page.WidgetColorFun("fail");
    page.printtext("文件路径不存在!");
    shot(page, out, "red");

    // A count that runs out, then a preview no viewer opens.
    for (int i = 13; i <= 17; ++i) {
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(Qt::white);
        img.save(QStringLiteral("pics/%1.jpg").arg(i, 4, 10, QLatin1Char('0')), "JPG");
    }
    host->answerAlways(plinth::ScriptedHost::Op::GetFunNum, plinth::HostAnswer::fromNumber(2));
    host->answerAlways(plinth::ScriptedHost::Op::EachFunctionNum, plinth::HostAnswer::fromNumber(1));
    page.WidgetColorFun(QString());
    page.pushButton->click();
    while (page.thread1 && !page.thread1->isFinished())
        pump(50);
    pump(200);
    QDir().mkdir("runtime");
    page.openDocument = [](const QString&) { return false; };
    page.browsebtn->click();
    while (page.picthread && !page.picthread->isFinished())
        pump(50);
    pump(200);
    shot(page, out, "short");
    return 0;
}
