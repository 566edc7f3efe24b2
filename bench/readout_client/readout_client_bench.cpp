// The offline recognition engines on the same separator pictures, in one
// run: the PP-OCRv4 route with its detector at a longest side of 480, 640
// and 960 pixels, and the Tesseract route. For each: the headings read
// exactly, pictures per second on 4 threads, milliseconds per picture on
// one thread, and every misread heading. Run with QT_QPA_PLATFORM=offscreen.
#include "readout_client.h"
#include "separator_picture.h"
#include "settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using readout_client::Engine;

// Draws 48 separator pictures with known headings and runs four engine setups over them, printing
// a table row for each and then the first-call times and misread headings. Each setup writes its
// own settings file, makes one untimed call to load models, and is then timed on four threads and
// on one. Accuracy is judged from the replies of the four-thread run only. All setups read the
// same files, so their rows can be compared directly.
static QString u(const char* s) { return QString::fromUtf8(s); }

// The lines of a reply joined, or the error code.
static QString joined(const QString& reply) {
    // An error reply is not JSON and would make the parser throw, so it is caught first. The
    // second field between blanks is returned: "[TencentCloudX B C" gives "B". That text then
    // shows up in the list of misreads.
    if (reply.startsWith(QStringLiteral("[TencentCloud")))
        return reply.section(QLatin1Char(' '), 1, 1);
    QString text;
    const nlohmann::json doc = nlohmann::json::parse(reply.toStdString());
    for (const auto& d : doc["TextDetections"])
        text += QString::fromStdString(d["DetectedText"].get<std::string>());
    return text;
}

int main() {
    // Fonts, font metrics and text drawing need a running GUI application, so this comes before
    // any picture is made.
    testpictures::ensureGuiApp();
    QTemporaryDir dir;

    // Pictures as a scanner makes them: pale and saturated tints, headings
    // of 48 to 124 pixels, grain, a one-degree skew, JPEG.
    const QStringList titles = {u("货币资金"), u("应收账款"), u("存货"), u("固定资产"), u("银行存款"),
                                u("总则"), u("审计报告"), u("长期股权投资"), u("应付职工薪酬"), u("实收资本"),
                                u("其他应付款"), u("风险评估")};
    const QString numerals = u("一二三四五六七八九十");
    const QColor tints[] = {QColor(214, 240, 214), QColor(250, 244, 200), QColor(255, 222, 222),
                            QColor(215, 230, 250), QColor(255, 0, 0), QColor(60, 140, 255)};
    const int sizes[] = {48, 56, 72, 96, 124};
    const double grains[] = {0, 12, 20};
    const double skews[] = {0, 1, 0, -1};
    const int count = 48;
    QStringList paths, headings;
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        const QString title = titles[i % titles.size()];
        QString heading;
        switch (i % 3) {
        // numerals is indexed from 0, so i = 0 gives 第一章. At i = 27 the index is 9 and 十一 is used,
        // which puts a numeral of two characters among the samples.
        case 0: heading = u("第%1章 ").arg(i / 3 % 10 == 9 ? u("十一") : QString(numerals[i / 3 % 10])) + title; break;
        // For i = 10 this gives "2-2 ", and for i = 14 the case below gives "2-3-1 ".
        case 1: heading = QStringLiteral("%1-%2 ").arg(i / 9 + 1).arg(i % 9 + 1) + title; break;
        default: heading = QStringLiteral("%1-%2-%3 ").arg(i / 12 + 1).arg(i % 4 + 1).arg(i % 7 + 1) + title; break;
        }
        int size = sizes[i % 5];
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        // The size is set before the first test and again after each step, so the width is
        // measured at the size that will be drawn. A long heading at 124 goes to 120, 116 and so
        // on until it fits in 840 pixels.
        for (font.setPixelSize(size); QFontMetrics(font).horizontalAdvance(heading) > 840; font.setPixelSize(size))
            size -= 4;
        // Adding i / 6 moves the tints on by one after every six pictures. With i % 6 alone each
        // tint would meet only one of the three heading forms; here i = 0 and i = 6 share a form
        // but get tints 0 and 1.
        const QColor tint = tints[(i + i / 6) % 6];
        // Grain changes every two pictures and skew every four: i = 5 gets grain 20 and a skew of
        // 1.
        const double grain = grains[i / 2 % 3], skew = skews[i / 4 % 4];
        QImage sheet = testpictures::separatorSheet(tint, heading, size);
        if (skew != 0)
            sheet = testpictures::skewed(sheet, skew, tint);
        // Grain goes on after the skew, so that turning the sheet does not smooth it.
        if (grain > 0)
            sheet = testpictures::withGrain(sheet, grain, unsigned(i + 1));
        const QString path = dir.filePath(QStringLiteral("%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')));
        testpictures::saveJpeg(sheet, path);
        bytes += QFileInfo(path).size();
        paths << path;
        headings << heading;
    }
    std::printf("%d pictures 893x1263, JPEG q95, %.0f bytes on average\n\n", count, double(bytes) / count);

    struct Run {
        const char* name;
        Engine engine;
        int side;
    };
    const Run runs[] = {{"ppocr, detector 480", Engine::Ppocr, 480},
                        {"ppocr, detector 640", Engine::Ppocr, 640},
                        {"ppocr, detector 960", Engine::Ppocr, 960},
                        {"tesseract", Engine::Tesseract, 0}};
    std::printf("| engine | exact headings | pictures/s, 4 threads | ms/picture, 1 thread |\n|---|---|---|---|\n");
    QStringList misreads, firstCalls;
    for (const Run& run : runs) {
        const QString ini = dir.filePath(QStringLiteral("folvane.ini"));
        QFile f(ini);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Tesseract has side 0, so 640 is written for it to keep the setting a usable number.
        f.write(QStringLiteral("PPOCR_DETECTOR_SIDE=%1\n").arg(run.side > 0 ? run.side : 640).toUtf8());
        f.close();
        settings::useFile(ini);
        // Models loaded before the clock starts (Tesseract starts an engine
        // in each new thread, inside the timed runs).
        QElapsedTimer timer;
        timer.start();
        readout_client::recogniseOffline(paths[0], 0, 0, 0, 0, run.engine);
        firstCalls << QStringLiteral("%1: first picture, engine start included: %2 ms")
                          .arg(QString::fromLatin1(run.name))
                          .arg(timer.elapsed());

        // Sized in advance, with one slot for each picture. The threads write to different
        // elements and the vector does not grow, so no lock is needed.
        std::vector<QString> replies(size_t(paths.size()));
        std::atomic<int> next{0};
        timer.restart();
        std::vector<std::thread> pool;
        for (int t = 0; t < 4; ++t)
            pool.emplace_back([&] {
                for (int i; (i = next++) < paths.size();)
                    replies[size_t(i)] = readout_client::recogniseOffline(paths[i], 0, 0, 0, 0, run.engine);
            });
        for (auto& th : pool)
            th.join();
        const double four = double(timer.elapsed()) / 1000;

        timer.restart();
        // A new thread is used instead of the main one, so Tesseract's engine start falls inside
        // this time as it does in the run above.
        std::thread([&] {
            for (const QString& p : paths)
                readout_client::recogniseOffline(p, 0, 0, 0, 0, run.engine);
        }).join();
        // The time is spread over all 48 pictures: 4800 ms gives 100 ms each.
        const double one = double(timer.elapsed()) / paths.size();

        int exact = 0;
        for (int i = 0; i < paths.size(); ++i) {
            const QString read = joined(replies[size_t(i)]);
            // The drawn heading goes through removeCjkBlanks before the comparison; beyond that
            // the text must match character for character, and a single wrong one makes it a
            // misread.
            if (read == readout_client::removeCjkBlanks(headings[i]))
                ++exact;
            else
                misreads << QStringLiteral("%1: %2 (%3) read as %4").arg(QString::fromLatin1(run.name), headings[i],
                                                                        QFileInfo(paths[i]).fileName(), read);
        }
        std::printf("| %s | %d of %d | %.1f | %.0f |\n", run.name, exact, count, count / four, one);
    }
    std::printf("\n");
    for (const QString& m : firstCalls + misreads)
        std::printf("%s\n", qPrintable(m));
    return 0;
}
