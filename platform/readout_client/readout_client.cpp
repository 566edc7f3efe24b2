#include "readout_client.h"

#include "failure.h"
#include "ppocr_route.h"
#include "pytext.h"
#include "settings.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QUuid>

#include <nlohmann/json.hpp>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#ifdef _OPENMP
#include <omp.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

namespace readout_client {

namespace {

using detail::Line;

const char* const kLanguages = "chi_sim+eng";
// Separator pictures are zoom-1.5 renders of 72-dpi pages.
const int kPictureDpi = 108;

int clampMargin(int m) { return std::clamp(m, 0, 4); }

bool isCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

bool isDigitOrDash(char32_t c) { return (c >= '0' && c <= '9') || c == '-'; }

// The engines of the calling thread, started at their first use and kept.
// The second reads Chinese alone: with English beside it, the engine reads
// some short Chinese words after digits as Latin ("1-6 总则" as "1-6 Aq").
struct Engines {
    std::unique_ptr<tesseract::TessBaseAPI> main;
    std::unique_ptr<tesseract::TessBaseAPI> chinese;
    bool chineseFailed = false;
};
thread_local Engines threadEngines;
std::atomic<int> engineStarts{0};

std::unique_ptr<tesseract::TessBaseAPI> startEngine(const char* languages) {
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    const QByteArray data = settings::tessdataPath().toLocal8Bit();
    if (api->Init(data.isEmpty() ? nullptr : data.constData(), languages, tesseract::OEM_LSTM_ONLY) != 0)
        return nullptr;
    return api;
}

tesseract::TessBaseAPI* mainEngine(QString* error) {
    if (!threadEngines.main) {
        threadEngines.main = startEngine(kLanguages);
        engineStarts += threadEngines.main != nullptr;
    }
    if (!threadEngines.main)
        *error = QStringLiteral("识别引擎启动失败，无法加载语言数据") + QString::fromLatin1(kLanguages);
    return threadEngines.main.get();
}

tesseract::TessBaseAPI* chineseEngine() {
    if (!threadEngines.chinese && !threadEngines.chineseFailed) {
        threadEngines.chinese = startEngine("chi_sim");
        threadEngines.chineseFailed = !threadEngines.chinese;
    }
    return threadEngines.chinese.get();
}

// Reads one band; false when the engine fails.
bool readBand(tesseract::TessBaseAPI* api, const QImage& strip, bool block, std::vector<Line>* out) {
    api->SetPageSegMode(block ? tesseract::PSM_AUTO : tesseract::PSM_SINGLE_LINE);
    api->SetImage(strip.constBits(), strip.width(), strip.height(), 1, int(strip.bytesPerLine()));
    api->SetSourceResolution(kPictureDpi);
    const bool ok = api->Recognize(nullptr) == 0;
    std::unique_ptr<tesseract::ResultIterator> it(ok ? api->GetIterator() : nullptr);
    if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            std::unique_ptr<char[]> raw(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            const QString text = raw ? removeCjkBlanks(QString::fromUtf8(raw.get())) : QString();
            if (!text.isEmpty())
                out->push_back(Line{text, std::clamp(int(std::lround(it->Confidence(tesseract::RIL_TEXTLINE))), 0, 100)});
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    it.reset();
    api->Clear();
    return ok;
}

bool hasLatinLetter(const std::vector<Line>& lines) {
    for (const Line& l : lines)
        for (const QChar c : l.text)
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
                return true;
    return false;
}

int meanConfidence(const std::vector<Line>& lines) {
    if (lines.empty())
        return -1;
    int sum = 0;
    for (const Line& l : lines)
        sum += l.confidence;
    return sum / int(lines.size());
}

// Ink threshold of a grey picture by Otsu's method; -1 when the picture has
// no ink clearly darker than its background (a blank sheet with noise). The
// ink is judged by its mean, not by the threshold: on a strongly coloured
// sheet the threshold lies close to the paper even under black text.
int inkThreshold(const QImage& gray) {
    std::vector<long long> hist(256, 0);
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            ++hist[row[x]];
    }
    const long long total = (long long)gray.width() * gray.height();
    int background = 0;
    for (int v = 1; v < 256; ++v)
        if (hist[size_t(v)] > hist[size_t(background)])
            background = v;
    double sumAll = 0;
    for (int v = 0; v < 256; ++v)
        sumAll += double(v) * double(hist[size_t(v)]);
    double sumBelow = 0, best = -1;
    long long below = 0;
    int threshold = 0;
    double inkMean = background;
    for (int t = 0; t < 256; ++t) {
        below += hist[size_t(t)];
        sumBelow += double(t) * double(hist[size_t(t)]);
        const long long above = total - below;
        if (below == 0 || above == 0)
            continue;
        const double m0 = sumBelow / double(below), m1 = (sumAll - sumBelow) / double(above);
        const double between = double(below) * double(above) * (m0 - m1) * (m0 - m1);
        if (between > best) {
            best = between;
            threshold = t;
            inkMean = m0;
        }
    }
    return background - inkMean < 40 ? -1 : threshold;
}

// The horizontal bands of a grey picture that hold text lines. Tesseract's
// own line finder splits a large Chinese heading whose characters have a gap
// inside (货 = 化 over 贝) into two lines; finding the bands by the row
// profile and reading each as one line avoids that.
std::vector<QRect> textBands(const QImage& gray) {
    std::vector<QRect> bands;
    const int t = inkThreshold(gray);
    if (t < 0)
        return bands;
    std::vector<int> ink(size_t(gray.height()), 0);
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            ink[size_t(y)] += row[x] <= t;
    }
    struct Run { int top, bottom; };  // bottom exclusive
    std::vector<Run> runs;
    for (int y = 0; y < gray.height();) {
        if (ink[size_t(y)] < 2) {
            ++y;
            continue;
        }
        const int top = y;
        while (y < gray.height() && ink[size_t(y)] >= 2)
            ++y;
        runs.push_back(Run{top, y});
    }
    // Parts of one line lie closer together than a fifth of the taller part.
    std::vector<Run> merged;
    for (const Run& r : runs) {
        if (!merged.empty()) {
            Run& last = merged.back();
            const int gap = r.top - last.bottom;
            if (gap * 5 < std::max(last.bottom - last.top, r.bottom - r.top)) {
                last.bottom = r.bottom;
                continue;
            }
        }
        merged.push_back(r);
    }
    for (const Run& r : merged) {
        const int h = r.bottom - r.top;
        if (h < 8)  // specks and ruled lines
            continue;
        const int pad = std::max(4, h / 5);
        const int top = std::max(0, r.top - pad), bottom = std::min(gray.height(), r.bottom + pad);
        bands.push_back(QRect(0, top, gray.width(), bottom - top));
    }
    return bands;
}

QString newRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace

int enginesStarted() { return engineStarts; }

QRect marginRect(int width, int height, int top, int bottom, int left, int right) {
    const int x0 = width * clampMargin(left) / 10;
    const int x1 = width - width * clampMargin(right) / 10;
    const int y0 = height * clampMargin(top) / 10;
    const int y1 = height - height * clampMargin(bottom) / 10;
    return QRect(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

QString removeCjkBlanks(const QString& text) {
    const std::vector<char32_t> cps = common::codePoints(common::strip(text));
    std::vector<char32_t> out;
    out.reserve(cps.size());
    for (size_t i = 0; i < cps.size();) {
        if (!common::isSpace(cps[i])) {
            out.push_back(cps[i++]);
            continue;
        }
        size_t j = i;
        while (j < cps.size() && common::isSpace(cps[j]))
            ++j;
        // Stripped, so a blank run always has a character on both sides.
        const char32_t a = out.back(), b = cps[j];
        const bool drop = (isCjk(a) && (isCjk(b) || isDigitOrDash(b))) || (isCjk(b) && isDigitOrDash(a));
        if (!drop)
            out.insert(out.end(), cps.begin() + long(i), cps.begin() + long(j));
        i = j;
    }
    return common::fromCodePoints(out);
}

QString cloudErrorText(const QString& code, const QString& message) {
    return QStringLiteral("[TencentCloudSDKException] code:") + code + QStringLiteral(" message:") + message +
           QStringLiteral(" requestId:") + newRequestId();
}

namespace {

// The Tesseract route: text bands found by the row profile, each read as
// one line. False with *error set when the engine fails.
bool readWithTesseract(const QImage& decoded, std::vector<Line>* lines, QString* error) {
    const QImage picture = decoded.convertToFormat(QImage::Format_Grayscale8);
    tesseract::TessBaseAPI* api = mainEngine(error);
    if (!api)
        return false;

#ifdef _OPENMP
    // Tesseract opens OpenMP teams inside each recognition; on top of the
    // four recognition threads they oversubscribe the cores and the spinning
    // teams make the run several times slower. This thread's teams get one
    // thread.
    omp_set_max_active_levels(0);
#endif
    for (const QRect& band : textBands(picture)) {
        // Each band as an image of its own: a rectangle of the whole picture
        // reads far worse in single-line mode. A band taller than a quarter
        // of the picture is a block, not a line.
        const QImage strip = picture.copy(band);
        const bool block = band.height() * 4 > picture.height();
        std::vector<Line> read;
        if (!readBand(api, strip, block, &read)) {
            *error = QStringLiteral("识别引擎运行失败");
            return false;
        }
        if (hasLatinLetter(read)) {
            std::vector<Line> chinese;
            tesseract::TessBaseAPI* alt = chineseEngine();
            if (alt && readBand(alt, strip, block, &chinese) && meanConfidence(chinese) > meanConfidence(read))
                read = std::move(chinese);
        }
        lines->insert(lines->end(), read.begin(), read.end());
    }
    return true;
}

}  // namespace

QString recogniseOffline(const QString& picturePath, int top, int bottom, int left, int right, Engine engine) {
    const QString decodeFailed =
        cloudErrorText(QStringLiteral("FailedOperation.ImageDecodeFailed"), QStringLiteral("图片解码失败"));
    const QString noText =
        cloudErrorText(QStringLiteral("FailedOperation.ImageNoText"), QStringLiteral("照片中未检测到文本"));
    // Read through Qt so that any Unicode path works.
    QFile file(picturePath);
    if (!file.open(QIODevice::ReadOnly))
        return decodeFailed;
    const QImage decoded = QImage::fromData(file.readAll());
    if (decoded.isNull())
        return decodeFailed;
    const QRect keep = marginRect(decoded.width(), decoded.height(), top, bottom, left, right);
    const QImage picture = decoded.copy(keep);
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1)
        return noText;

    std::vector<Line> read;
    if (engine == Engine::Tesseract) {
        QString error;
        if (!readWithTesseract(picture, &read, &error))
            return cloudErrorText(QStringLiteral("InternalError"), error);
    } else {
        QString reason;
        switch (detail::readWithPpocr(picture, &read, &reason)) {
        case detail::Outcome::Read:
            break;
        case detail::Outcome::StartFailed:
            return cloudErrorText(QStringLiteral("InternalError"), QStringLiteral("识别引擎启动失败：") + reason);
        case detail::Outcome::RunFailed:
            return cloudErrorText(QStringLiteral("InternalError"), QStringLiteral("识别引擎运行失败：") + reason);
        }
    }

    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (const Line& l : read) {
        nlohmann::ordered_json detection;
        detection["DetectedText"] = l.text.toStdString();
        detection["Confidence"] = l.confidence;
        lines.push_back(std::move(detection));
    }
    if (lines.empty())
        return noText;
    nlohmann::ordered_json reply;
    reply["TextDetections"] = std::move(lines);
    reply["Language"] = "zh";
    reply["RequestId"] = newRequestId().toStdString();
    return QString::fromStdString(reply.dump());
}

QString readout_client_baidu_nopos(const QString& picturePath, const QString& serviceToken, int top, int bottom,
                                   int left, int right) {
    const QString client = settings::readoutClient();
    if (client == QLatin1String("scripted"))
        return scripted::answer(picturePath, serviceToken, top, bottom, left, right);
    try {
        return recogniseOffline(picturePath, top, bottom, left, right,
                                client == QLatin1String("tesseract") ? Engine::Tesseract : Engine::Ppocr);
    } catch (const std::exception& e) {
        // The cloud client reports its own faults as its error text too.
        return cloudErrorText(QStringLiteral("InternalError"), common::errorText(e));
    }
}

namespace scripted {

namespace {

struct Step {
    QString reply;
    bool throws = false;
    QString error;
    int delayMs = 0;
};

struct Script {
    std::mutex lock;
    QHash<QString, Step> table;
    bool fileRead = false;
    std::vector<Call> calls;
};

Script& script() {
    static Script s;
    return s;
}

// Caller holds the lock.
void readFile(Script& s, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        FOLVANE_FAIL(QStringLiteral("无法读取识别脚本：") + path);
    const nlohmann::json doc = nlohmann::json::parse(f.readAll().toStdString(), nullptr, false);
    if (!doc.is_object())
        FOLVANE_FAIL(QStringLiteral("识别脚本不是 JSON 对象：") + path);
    QHash<QString, Step> table;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const nlohmann::json& v = it.value();
        if (!v.is_object())
            FOLVANE_FAIL(QStringLiteral("识别脚本条目不是 JSON 对象：") + QString::fromStdString(it.key()));
        Step step;
        try {
            step.delayMs = v.value("delay_ms", 0);
            if (v.contains("throw")) {
                step.throws = true;
                step.error = QString::fromStdString(v["throw"].get<std::string>());
            } else if (v.contains("reply")) {
                const nlohmann::json& r = v["reply"];
                step.reply = QString::fromStdString(r.is_string() ? r.get<std::string>() : r.dump());
            }
        } catch (const nlohmann::json::exception&) {
            FOLVANE_FAIL(QStringLiteral("识别脚本条目的值类型不对：") + QString::fromStdString(it.key()));
        }
        table.insert(QString::fromStdString(it.key()), step);
    }
    s.table = std::move(table);
}

void put(const QString& picture, const Step& step) {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    s.fileRead = true;  // entries made in code win over the file
    s.table.insert(picture, step);
}

}  // namespace

void setReply(const QString& picture, const QString& reply, int delayMs) {
    put(picture, Step{reply, false, QString(), delayMs});
}

void setThrow(const QString& picture, const QString& text, int delayMs) {
    put(picture, Step{QString(), true, text, delayMs});
}

void loadScript(const QString& path) {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    readFile(s, path);
    s.fileRead = true;
}

void clear() {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    s.table.clear();
    s.calls.clear();
    s.fileRead = false;
}

std::vector<Call> calls() {
    Script& s = script();
    std::lock_guard<std::mutex> g(s.lock);
    return s.calls;
}

QString answer(const QString& picturePath, const QString& serviceToken, int top, int bottom, int left,
               int right) {
    Script& s = script();
    Step step;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.fileRead) {
            const QString file = settings::readoutScript();
            if (!file.isEmpty())
                readFile(s, file);
            // Only once it has been read: a broken script fails every call.
            s.fileRead = true;
        }
        s.calls.push_back(Call{picturePath, serviceToken, top, bottom, left, right});
        const QString name = QFileInfo(picturePath).fileName();
        for (const QString& key : {picturePath, name, QStringLiteral("*")}) {
            const auto it = s.table.constFind(key);
            if (it != s.table.constEnd()) {
                step = it.value();
                break;
            }
        }
    }
    if (step.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
    if (step.throws)
        FOLVANE_FAIL(step.error);
    return step.reply;
}

}  // namespace scripted

}  // namespace readout_client
