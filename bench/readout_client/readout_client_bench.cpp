// Recognition of 40 separator pictures: in-process with 4 threads (one
// engine each, kept between pictures) against one `tesseract` process per
// picture with the same language data, one after another and 4 at a time.
// Run with QT_QPA_PLATFORM=offscreen.
#include "readout_client.h"
#include "separator_picture.h"
#include "settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

static QString u(const char* s) { return QString::fromUtf8(s); }

int main() {
    testpictures::ensureGuiApp();
    settings::useFile(QStringLiteral("/nonexistent/folvane.ini"));  // defaults: Tesseract

    const QStringList titles = {u("货币资金"), u("应收账款"), u("存货"), u("固定资产"), u("银行存款"),
                                u("总则"), u("审计报告"), u("长期股权投资"), u("应付职工薪酬"), u("实收资本")};
    const QColor tints[] = {QColor(214, 240, 214), QColor(250, 244, 200), QColor(255, 222, 222),
                            QColor(215, 230, 250)};
    QTemporaryDir dir;
    QStringList paths, headings;
    qint64 bytes = 0;
    for (int i = 0; i < 40; ++i) {
        const QString heading = i % 5 == 4 ? u("第%1章 ").arg(QString(u("一二三四五六七八九十")[i % 10])) + titles[i % 10]
                                           : QStringLiteral("%1-%2 ").arg(i / 8 + 1).arg(i % 8 + 1) + titles[i % 10];
        const QString path = dir.filePath(QStringLiteral("%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')));
        testpictures::saveJpeg(testpictures::separatorSheet(tints[i % 4], heading), path);
        bytes += QFileInfo(path).size();
        paths << path;
        headings << heading;
    }
    std::printf("40 pictures 893x1263, JPEG q95, %.0f bytes on average\n", double(bytes) / 40);

    // In-process, 4 threads.
    std::vector<QString> replies(size_t(paths.size()));
    std::atomic<int> next{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t)
        pool.emplace_back([&] {
            for (int i; (i = next++) < paths.size();)
                replies[size_t(i)] = readout_client::readout_client_baidu_nopos(paths[i], "bench", 0, 0, 0, 0);
        });
    for (auto& th : pool)
        th.join();
    const double inProcess = double(timer.elapsed()) / 1000;
    int good = 0;
    for (size_t i = 0; i < replies.size(); ++i) {
        if (replies[i].startsWith(QStringLiteral("[TencentCloud")))
            continue;
        QString joined;
        const nlohmann::json doc = nlohmann::json::parse(replies[i].toStdString());
        for (const auto& d : doc["TextDetections"])
            joined += QString::fromStdString(d["DetectedText"].get<std::string>());
        if (joined == readout_client::removeCjkBlanks(headings[int(i)]))
            ++good;
        else
            std::printf("  %s read as %s\n", qPrintable(headings[int(i)]), qPrintable(joined));
    }
    std::printf("in-process, 4 threads:         %6.2f s  (%d of 40 read exactly)\n", inProcess, good);

    auto runCli = [&](int parallel) {
        QElapsedTimer t;
        t.start();
        std::atomic<int> n{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < parallel; ++w)
            workers.emplace_back([&] {
                for (int i; (i = n++) < paths.size();) {
                    QProcess p;
                    p.start(QStringLiteral("tesseract"), {paths[i], QStringLiteral("-"), QStringLiteral("-l"),
                                                          QStringLiteral("chi_sim+eng")});
                    p.waitForFinished(-1);
                }
            });
        for (auto& w : workers)
            w.join();
        return double(t.elapsed()) / 1000;
    };
    const double cliSerial = runCli(1);
    std::printf("tesseract process per picture: %6.2f s  (x%.1f)\n", cliSerial, cliSerial / inProcess);
    const double cliFour = runCli(4);
    std::printf("same, 4 processes at a time:   %6.2f s  (x%.1f)\n", cliFour, cliFour / inProcess);
    return 0;
}
