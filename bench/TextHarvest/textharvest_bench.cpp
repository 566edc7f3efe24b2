// A recognition run through the picture recognition page against the
// recognition client alone: the same generated separator pictures, the
// same process, 4 threads each, Tesseract, the local host. The page's run
// goes through the button, with the event loop running, first without the
// wait before each picture, then with its 0.6 s.
//   QT_QPA_PLATFORM=offscreen build/bin/textharvest_bench [PICTURES]
#include "OcrParameter.h"
#include "localhost.h"
#include "readout_client.h"
#include "separator_picture.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Times one set of generated JPEG pictures through bare calls to the recognition client and
// through a TextHarvest::OcrParameter page, and prints seconds and pictures per second. Entry
// joins a QWidget with a function object, so one object can both carry the host services and be
// handed to the page. main runs direct() on a few pictures as a warm-up, then direct() and
// throughPage() in turn for two rounds. Two more page runs follow, one with scripted replies and
// one with a 600 ms wait. The settings file has to be chosen before the run that depends on it.
class Entry : public QWidget, public plinth::FunctionObject {};

QString u(const char* s) { return QString::fromUtf8(s); }

// Four threads share one counter, and next++ hands each index to exactly one of them. With 20
// paths, the values 20 to 23 are what stop the four workers. Replies are dropped, since only the
// time counts.
double direct(const QStringList& paths) {
    std::atomic<int> next{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t)
        pool.emplace_back([&] {
            for (int i; (i = next++) < paths.size();)
                readout_client::readout_client_baidu_nopos(paths[i], "bench", 0, 0, 0, 0);
        });
    // Joining before the clock is read makes the time cover the last picture, and the workers hold
    // references to locals that end with this function.
    for (auto& th : pool)
        th.join();
    return double(timer.elapsed()) / 1000;
}

double throughPage(const QString& folder, int pictures, int waitMs) {
    // The check at the end counts every *.json in the folder, so results left by an earlier run
    // would hide pictures that this run failed to save.
    for (const QString& json : QDir(folder).entryList({"*.json"}))
        QFile::remove(QDir(folder).filePath(json));
    auto host = std::make_shared<plinth::LocalHost>(1000000, "bench-service", QDir::temp().filePath("bench-usage.txt"));
    Entry entry;
    entry.setHostServices(host);
    TextHarvest::OcrParameter page(nullptr, host->issueToken(), &entry);
    // Both message callbacks do nothing, so an unattended run has no box to wait for.
    page.warningBox = page.informationBox = [](QWidget*, const QString&, const QString&) {};
    page.setFilePath(folder);
    page.setOCRtoken("bench-service");
    page.waits.pictureMs = waitMs;
    QEventLoop loop;
    // Connected before the click so that the closing signal is not missed. Only the text 完成 ends
    // the loop; other texts sent through OCRSignal are ignored.
    QObject::connect(&page, &TextHarvest::OcrParameter::OCRSignal, &loop, [&](const QString& w) {
        if (w == u("完成"))
            loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    page.pushButton->click();
    loop.exec();
    const double seconds = double(timer.elapsed()) / 1000;
    const int saved = QDir(folder).entryList({"*.json"}).size();
    // A shortfall is only printed. The time is returned as it is and main divides the full picture
    // count by it, so the rate has to be read together with this line.
    if (saved != pictures)
        std::printf("  (only %d of %d pictures saved)\n", saved, pictures);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Text that is not a number gives 0 from atoi and is raised to 1, which keeps the rates and
    // the mean defined.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    settings::useFile(QStringLiteral("/nonexistent/folvane.ini"));  // defaults: Tesseract

    const QStringList titles = {u("货币资金"), u("应收账款"), u("存货"), u("固定资产"), u("银行存款"),
                                u("总则"), u("审计报告"), u("长期股权投资"), u("应付职工薪酬"), u("实收资本")};
    const QColor tints[] = {QColor(214, 240, 214), QColor(250, 244, 200), QColor(255, 222, 222),
                            QColor(215, 230, 250)};
    QTemporaryDir dir;
    // The relative mkdir on the next line lands in the temporary folder only because the current
    // directory is changed first.
    QDir::setCurrent(dir.path());
    QDir().mkdir("pics");
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // For i = 9 the heading is "2-2 实收资本" and the file is 0010.jpg.
        const QString heading = QStringLiteral("%1-%2 ").arg(i / 8 + 1).arg(i % 8 + 1) + titles[i % 10];
        const QString path = dir.filePath(QStringLiteral("pics/%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')));
        testpictures::saveJpeg(testpictures::separatorSheet(tints[i % 4], heading), path);
        paths << path;
    }
    std::printf("%d pictures 893x1263, 4 threads each\n", count);
    direct(paths.mid(0, 20));  // warm-up: language data and libraries loaded once
    double alone = 0, page0 = 0;
    for (int round = 0; round < 2; ++round) {
        const double a = direct(paths);
        std::printf("recognition client alone      %7.2f s  %6.1f pictures/s\n", a, count / a);
        const double p = throughPage(dir.filePath("pics"), count, 0);
        std::printf("page run, no wait             %7.2f s  %6.1f pictures/s\n", p, count / p);
        // Half of each round is added, so after two rounds both sums are means. Means of 10.0 s
        // alone and 10.5 s through the page print as +5.0 %.
        alone += a / 2;
        page0 += p / 2;
    }
    std::printf("page run against the client alone, mean of two: %+.1f %%\n", (page0 / alone - 1) * 100);
    {
        // What the page adds on its own: the same run with a recognition
        // client that answers at once.
        QFile ini(dir.filePath("scripted.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("READOUT_CLIENT=scripted\n");
        // Closing writes out the buffered line before the settings are pointed at the file.
        ini.close();
        settings::useFile(ini.fileName());
        readout_client::scripted::setReply("*", "{\"TextDetections\": [{\"DetectedText\": \"1-1 x\", \"Confidence\": 99}]}");
        const double bare = throughPage(dir.filePath("pics"), count, 0);
        std::printf("page run, instant client      %7.2f s  %6.1f pictures/s  (the page's own work)\n", bare,
                    count / bare);
        // Back to the defaults, so that the run with the wait uses the same engine as the first
        // rounds and not the scripted reply.
        settings::useFile(QStringLiteral("/nonexistent/folvane.ini"));
    }
    const double page6 = throughPage(dir.filePath("pics"), count, 600);
    std::printf("page run, 0.6 s wait          %7.2f s  %6.1f pictures/s\n", page6, count / page6);
    return 0;
}
