#include "ppocr_route.h"

#include "failure.h"
#include "modulepath.h"
#include "osfile.h"
#include "pathjoin.h"
#include "readout_client.h"
#include "settings.h"
#include "textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

// The runtime is loaded by hand (dlopen), so the wrappers get its entry
// points from us instead of linking against it.
#define ORT_API_MANUAL_INIT
#include <onnxruntime_cxx_api.h>
#undef ORT_API_MANUAL_INIT

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace readout_client::detail {

namespace {

const char* const kDetectorFile = "ch_PP-OCRv4_det_infer.onnx";
const char* const kRecogniserFile = "ch_PP-OCRv4_rec_infer.onnx";
const char* const kKeysFile = "ppocr_keys_v1.txt";

// The detector's probability map is cut at this value; a region is a line
// when its mean probability reaches the box threshold. Boxes are widened by
// area × ratio / perimeter on every side, since the detector marks only the
// core of the characters.
const float kBinaryThreshold = 0.3f;
const float kBoxThreshold = 0.6f;
const float kUnclipRatio = 1.5f;
const size_t kMaxBoxes = 1000;
// The recogniser reads lines 48 pixels high, at least 320 wide (shorter
// lines are padded).
const int kLineHeight = 48;
const int kMinLineWidth = 320;

struct Models {
    Ort::Session detector{nullptr};
    Ort::Session recogniser{nullptr};
    std::string detectorInput, detectorOutput, recogniserInput, recogniserOutput;
    // By class of the recogniser: the blank, the key list, the space.
    QStringList keys;
};

struct State {
    std::mutex lock;
    bool runtimeTried = false;
    QString runtimeFailure;
    std::unique_ptr<Ort::Env> env;
    std::map<QString, std::shared_ptr<Models>> models;  // by folder
    QSet<QString> reported;
};

// Never destroyed: sessions must not go away under a thread that still
// recognises while the process exits, nor the runtime before its sessions.
State& state() {
    static State* s = new State;
    return *s;
}

#ifdef _WIN32
const char* const kRuntimeLibrary = "onnxruntime.dll";
#else
const char* const kRuntimeLibrary = "libonnxruntime.so.1";
#endif

// Loads the runtime library and hands its entry points to the wrappers;
// the empty text on success, else the reason. Caller holds the lock.
QString loadRuntime() {
    using GetApiBase = const OrtApiBase*(ORT_API_CALL*)();
    // The recognition is offline: the runtime must neither queue usage
    // records for upload nor keep a device identifier and logs in the home
    // and temporary folders. It reads this when it starts, so it is set
    // before the library is loaded, whatever the caller's environment says.
    qputenv("ORT_DISABLE_TELEMETRY", "1");
#ifdef _WIN32
    HMODULE lib = LoadLibraryA(kRuntimeLibrary);
    if (!lib)
        return QStringLiteral("无法加载 ") + QString::fromLatin1(kRuntimeLibrary);
    const auto getApiBase = reinterpret_cast<GetApiBase>(GetProcAddress(lib, "OrtGetApiBase"));
#else
    // Beside this library first, where the build puts it, then wherever
    // the system looks. By full path: a sanitizer's dlopen does not search
    // the caller's run path.
    QString beside;
    try {
        beside = common::joinPath(common::moduleFolderOf(reinterpret_cast<const void*>(&loadRuntime)),
                                  QString::fromLatin1(kRuntimeLibrary));
    } catch (const std::exception&) {
        // Where this library lies is unknown: the system's search alone.
    }
    void* lib = !beside.isEmpty() && QFileInfo(beside).isFile() ? dlopen(QFile::encodeName(beside).constData(), RTLD_NOW | RTLD_LOCAL)
                                           : dlopen(kRuntimeLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return QStringLiteral("无法加载 ONNX Runtime：") + QString::fromLocal8Bit(dlerror());
    const auto getApiBase = reinterpret_cast<GetApiBase>(dlsym(lib, "OrtGetApiBase"));
#endif
    const OrtApiBase* base = getApiBase ? getApiBase() : nullptr;
    if (!base)
        return QString::fromLatin1(kRuntimeLibrary) + QStringLiteral(" 不是 ONNX Runtime");
    const OrtApi* api = base->GetApi(ORT_API_VERSION);
    if (!api)
        return QStringLiteral("ONNX Runtime %1 不提供接口版本 %2")
            .arg(QString::fromLatin1(base->GetVersionString()))
            .arg(ORT_API_VERSION);
    Ort::InitApi(api);
    return QString();
}

Ort::Session openSession(const Ort::Env& env, const QString& folder, const char* name) {
    const QString path = common::joinPath(folder, QString::fromLatin1(name));
    if (!QFileInfo(path).isFile())
        FOLVANE_FAIL(QStringLiteral("找不到模型文件：") + common::shownPath(path));
    // Read through Qt so that any Unicode path works.
    const QByteArray bytes = common::readFileBytes(path);
    Ort::SessionOptions options;
    // One thread per call: the callers are several threads already.
    options.SetIntraOpNumThreads(1);
    options.SetInterOpNumThreads(1);
    options.SetExecutionMode(ORT_SEQUENTIAL);
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    try {
        return Ort::Session(env, bytes.constData(), size_t(bytes.size()), options);
    } catch (const Ort::Exception& e) {
        FOLVANE_FAIL(QStringLiteral("模型文件无法使用：") + common::shownPath(path) + QStringLiteral("（") + QString::fromUtf8(e.what()) +
                     QStringLiteral("）"));
    }
}

std::shared_ptr<Models> loadModels(const Ort::Env& env, const QString& folder) {
    auto m = std::make_shared<Models>();
    m->detector = openSession(env, folder, kDetectorFile);
    m->recogniser = openSession(env, folder, kRecogniserFile);
    Ort::AllocatorWithDefaultOptions alloc;
    m->detectorInput = m->detector.GetInputNameAllocated(0, alloc).get();
    m->detectorOutput = m->detector.GetOutputNameAllocated(0, alloc).get();
    m->recogniserInput = m->recogniser.GetInputNameAllocated(0, alloc).get();
    m->recogniserOutput = m->recogniser.GetOutputNameAllocated(0, alloc).get();

    const QString keysPath = common::joinPath(folder, QString::fromLatin1(kKeysFile));
    if (!QFileInfo(keysPath).isFile())
        FOLVANE_FAIL(QStringLiteral("找不到模型文件：") + common::shownPath(keysPath));
    const QByteArray bytes = common::readFileBytes(keysPath);
    QStringList keys = common::utf8Text(bytes.constData(), bytes.size()).split(QLatin1Char('\n'));
    if (!keys.isEmpty() && keys.last().isEmpty())
        keys.removeLast();
    for (QString& k : keys)
        if (k.endsWith(QLatin1Char('\r')))
            k.chop(1);
    m->keys << QString() << keys << QStringLiteral(" ");
    const std::vector<int64_t> shape = m->recogniser.GetOutputTypeInfo(0).GetTensorTypeAndShapeInfo().GetShape();
    if (shape.size() != 3 || (shape[2] > 0 && shape[2] != m->keys.size()))
        FOLVANE_FAIL(QStringLiteral("字符表与识别模型不符：") + common::shownPath(keysPath));
    return m;
}

// The models of the first folder holding them, loaded at their first use
// and kept; throws common::Failure with the reason when the runtime or a
// model cannot be used.
std::shared_ptr<Models> modelsOf(const QStringList& folders) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.runtimeTried) {
        s.runtimeTried = true;
        s.runtimeFailure = loadRuntime();
        if (s.runtimeFailure.isEmpty()) {
            try {
                s.env = std::make_unique<Ort::Env>(ORT_LOGGING_LEVEL_ERROR, "folvane");
                // Again through its own switch, should it ignore the variable.
                s.env->DisableTelemetryEvents();
            } catch (const Ort::Exception& e) {
                s.runtimeFailure = QStringLiteral("ONNX Runtime 无法启动：") + QString::fromUtf8(e.what());
            }
        }
    }
    if (!s.runtimeFailure.isEmpty())
        FOLVANE_FAIL(s.runtimeFailure);
    const QString folder = modelFolderIn(folders);
    const auto it = s.models.find(folder);
    if (it != s.models.end())
        return it->second;
    // Failures are not kept: a model put in place later is used at once.
    std::shared_ptr<Models> m = loadModels(*s.env, folder);
    s.models.emplace(folder, m);
    return m;
}

// Each start failure once on the error stream, not once per picture.
void reportOnce(const std::exception& e) {
    State& s = state();
    const QString text = common::errorText(e);
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (s.reported.contains(text))
            return;
        s.reported.insert(text);
    }
    common::printTrace(e);
}

// Run is safe to call from several threads at once on one session.
Ort::Value runModel(Ort::Session& session, const std::string& input, const std::string& output,
                    std::vector<float>& data, const std::array<int64_t, 4>& shape) {
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeCPU);
    const Ort::Value tensor =
        Ort::Value::CreateTensor<float>(memory, data.data(), data.size(), shape.data(), shape.size());
    const char* inputName = input.c_str();
    const char* outputName = output.c_str();
    std::vector<Ort::Value> out =
        session.Run(Ort::RunOptions{nullptr}, &inputName, &tensor, 1, &outputName, 1);
    return std::move(out.at(0));
}

// A detected line: corners top left, top right, bottom right, bottom left,
// in picture pixels.
struct Box {
    std::array<cv::Point2f, 4> corners;
    float top, bottom, left;
};

// The mean probability inside the rectangle.
float boxScore(const cv::Mat& prob, const cv::RotatedRect& r) {
    cv::Point2f p[4];
    r.points(p);
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const cv::Point2f& q : p) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    const int xmin = std::clamp(int(std::floor(x0)), 0, prob.cols - 1);
    const int xmax = std::clamp(int(std::ceil(x1)), 0, prob.cols - 1);
    const int ymin = std::clamp(int(std::floor(y0)), 0, prob.rows - 1);
    const int ymax = std::clamp(int(std::ceil(y1)), 0, prob.rows - 1);
    cv::Mat mask = cv::Mat::zeros(ymax - ymin + 1, xmax - xmin + 1, CV_8U);
    std::vector<cv::Point> poly;
    for (const cv::Point2f& q : p)
        poly.emplace_back(int(std::lround(q.x)) - xmin, int(std::lround(q.y)) - ymin);
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(1));
    return float(cv::mean(prob(cv::Rect(xmin, ymin, mask.cols, mask.rows)), mask)[0]);
}

// Corners in the order top left, top right, bottom right, bottom left.
std::array<cv::Point2f, 4> orderedCorners(const cv::RotatedRect& r) {
    std::array<cv::Point2f, 4> p;
    r.points(p.data());
    std::sort(p.begin(), p.end(), [](const cv::Point2f& a, const cv::Point2f& b) { return a.x < b.x; });
    const auto byY = [](const cv::Point2f& a, const cv::Point2f& b) { return a.y < b.y; };
    std::sort(p.begin(), p.begin() + 2, byY);
    std::sort(p.begin() + 2, p.end(), byY);
    return {p[0], p[2], p[3], p[1]};
}

std::vector<Box> detectLines(Models& m, const cv::Mat& bgr, int side) {
    const int h0 = bgr.rows, w0 = bgr.cols;
    const double scale = double(side) / std::max(h0, w0);
    const auto to32 = [](double v) { return std::max(32, int(std::lround(v / 32)) * 32); };
    const int h = to32(h0 * scale), w = to32(w0 * scale);
    cv::Mat resized;
    cv::resize(bgr, resized, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);

    // ImageNet mean and deviation, applied to the channels in B, G, R order
    // as the models were trained.
    const float mean[3] = {0.485f, 0.456f, 0.406f}, deviation[3] = {0.229f, 0.224f, 0.225f};
    const size_t plane = size_t(h) * size_t(w);
    std::vector<float> input(3 * plane);
    for (int y = 0; y < h; ++y) {
        const uchar* row = resized.ptr<uchar>(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                input[size_t(c) * plane + size_t(y) * size_t(w) + size_t(x)] =
                    (float(row[3 * x + c]) / 255.f - mean[c]) / deviation[c];
    }
    Ort::Value out = runModel(m.detector, m.detectorInput, m.detectorOutput, input, {1, 3, h, w});
    const std::vector<int64_t> shape = out.GetTensorTypeAndShapeInfo().GetShape();
    if (shape.size() != 4 || shape[2] != h || shape[3] != w)
        FOLVANE_FAIL(QStringLiteral("检测模型的输出形状不对"));
    const cv::Mat prob(h, w, CV_32F, out.GetTensorMutableData<float>());

    const cv::Mat bitmap = prob > kBinaryThreshold;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bitmap, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    std::vector<Box> boxes;
    for (size_t i = 0; i < std::min(contours.size(), kMaxBoxes); ++i) {
        cv::RotatedRect r = cv::minAreaRect(contours[i]);
        if (std::min(r.size.width, r.size.height) < 3 || boxScore(prob, r) < kBoxThreshold)
            continue;
        const float grow = r.size.area() * kUnclipRatio / (2 * (r.size.width + r.size.height));
        r.size.width += 2 * grow;
        r.size.height += 2 * grow;
        if (std::min(r.size.width, r.size.height) < 5)
            continue;
        Box b;
        b.corners = orderedCorners(r);
        for (cv::Point2f& p : b.corners) {
            p.x = std::clamp(std::round(p.x * float(w0) / float(w)), 0.f, float(w0 - 1));
            p.y = std::clamp(std::round(p.y * float(h0) / float(h)), 0.f, float(h0 - 1));
        }
        b.top = std::min(b.corners[0].y, b.corners[1].y);
        b.bottom = std::max(b.corners[2].y, b.corners[3].y);
        b.left = std::min(b.corners[0].x, b.corners[3].x);
        boxes.push_back(b);
    }
    return boxes;
}

// Top to bottom; boxes that share most of their height form a row, read
// left to right (the parts of one heading may have different tops).
std::vector<Box> readingOrder(std::vector<Box> boxes) {
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.top < b.top; });
    std::vector<Box> ordered;
    for (size_t i = 0; i < boxes.size();) {
        float top = boxes[i].top, bottom = boxes[i].bottom;
        size_t j = i + 1;
        for (; j < boxes.size(); ++j) {
            const float overlap = std::min(bottom, boxes[j].bottom) - std::max(top, boxes[j].top);
            if (overlap * 2 < std::min(bottom - top, boxes[j].bottom - boxes[j].top))
                break;
            top = std::min(top, boxes[j].top);
            bottom = std::max(bottom, boxes[j].bottom);
        }
        std::sort(boxes.begin() + long(i), boxes.begin() + long(j),
                  [](const Box& a, const Box& b) { return a.left < b.left; });
        ordered.insert(ordered.end(), boxes.begin() + long(i), boxes.begin() + long(j));
        i = j;
    }
    return ordered;
}

// The box cut out of the picture and straightened; empty when degenerate.
cv::Mat cutOut(const cv::Mat& bgr, const Box& b) {
    const auto& c = b.corners;
    const int width = int(std::max(cv::norm(c[0] - c[1]), cv::norm(c[3] - c[2])));
    const int height = int(std::max(cv::norm(c[0] - c[3]), cv::norm(c[1] - c[2])));
    if (width < 1 || height < 1)
        return cv::Mat();
    const cv::Point2f target[4] = {{0, 0}, {float(width), 0}, {float(width), float(height)}, {0, float(height)}};
    const cv::Mat warp = cv::getPerspectiveTransform(c.data(), target);
    cv::Mat line;
    cv::warpPerspective(bgr, line, warp, cv::Size(width, height), cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    // A tall box holds a vertical line.
    if (line.rows >= line.cols * 3 / 2)
        cv::rotate(line, line, cv::ROTATE_90_COUNTERCLOCKWISE);
    return line;
}

// Reads one line; false when nothing was read.
bool readLine(Models& m, const cv::Mat& line, Line* out) {
    const double aspect = double(line.cols) / double(line.rows);
    const int width = std::max(kMinLineWidth, int(kLineHeight * aspect));
    const int drawn = std::clamp(int(std::ceil(kLineHeight * aspect)), 1, width);
    cv::Mat resized;
    cv::resize(line, resized, cv::Size(drawn, kLineHeight), 0, 0, cv::INTER_LINEAR);
    const size_t plane = size_t(kLineHeight) * size_t(width);
    std::vector<float> input(3 * plane, 0.f);  // the padding reads as mid grey
    for (int y = 0; y < kLineHeight; ++y) {
        const uchar* row = resized.ptr<uchar>(y);
        for (int x = 0; x < drawn; ++x)
            for (int c = 0; c < 3; ++c)
                input[size_t(c) * plane + size_t(y) * size_t(width) + size_t(x)] =
                    (float(row[3 * x + c]) / 255.f - 0.5f) / 0.5f;
    }
    Ort::Value result = runModel(m.recogniser, m.recogniserInput, m.recogniserOutput, input, {1, 3, kLineHeight, width});
    const std::vector<int64_t> shape = result.GetTensorTypeAndShapeInfo().GetShape();
    if (shape.size() != 3 || shape[2] != m.keys.size())
        FOLVANE_FAIL(QStringLiteral("识别模型的输出形状不对"));
    const float* p = result.GetTensorData<float>();
    const int64_t steps = shape[1], classes = shape[2];
    // Greedy decoding: the best class of each step; repeats and blanks go.
    QString text;
    double sum = 0;
    int chosen = 0;
    int64_t previous = 0;
    for (int64_t t = 0; t < steps; ++t) {
        const float* row = p + t * classes;
        const int64_t best = std::max_element(row, row + classes) - row;
        if (best != 0 && best != previous) {
            text += m.keys[int(best)];
            sum += row[best];
            ++chosen;
        }
        previous = best;
    }
    text = removeCjkBlanks(text);
    if (text.isEmpty())
        return false;
    out->text = text;
    out->confidence = std::clamp(int(std::lround(sum / chosen * 100)), 0, 100);
    return true;
}

}  // namespace

QStringList modelFolders() {
    const QString chosen = settings::ppocrModelFolder();
    if (!chosen.isEmpty())
        return {chosen};
    QStringList folders{common::joinPath(settings::programFolder(), QStringLiteral("models"))};
    try {
        const QString beside = common::joinPath(
            common::moduleFolderOf(reinterpret_cast<const void*>(&modelFolders)), QStringLiteral("models"));
        if (!folders.contains(beside))
            folders << beside;
    } catch (const std::exception&) {
        // Where this library lies is unknown: beside the program alone.
    }
    return folders;
}

QString modelFolderIn(const QStringList& folders) {
    QStringList missing;
    for (const QString& folder : folders) {
        QString absent;
        for (const char* name : {kDetectorFile, kRecogniserFile, kKeysFile}) {
            const QString path = common::joinPath(folder, QString::fromLatin1(name));
            if (!QFileInfo(path).isFile()) {
                absent = path;
                break;
            }
        }
        if (absent.isEmpty())
            return folder;
        missing << common::shownPath(absent);
    }
    FOLVANE_FAIL(QStringLiteral("找不到模型文件：") + missing.join(QStringLiteral("；")));
}

Outcome readWithPpocr(const QImage& picture, std::vector<Line>* lines, QString* reason) {
    std::shared_ptr<Models> models;
    try {
        models = modelsOf(modelFolders());
    } catch (const std::exception& e) {
        reportOnce(e);
        *reason = common::errorText(e);
        return Outcome::StartFailed;
    }
    const QImage image = picture.convertToFormat(QImage::Format_BGR888);
    const cv::Mat bgr(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                      size_t(image.bytesPerLine()));
    try {
        for (const Box& box : readingOrder(detectLines(*models, bgr, settings::ppocrDetectorSide()))) {
            const cv::Mat cut = cutOut(bgr, box);
            Line line;
            if (!cut.empty() && readLine(*models, cut, &line))
                lines->push_back(line);
        }
    } catch (const std::exception& e) {
        common::printTrace(e);
        *reason = common::errorText(e);
        return Outcome::RunFailed;
    }
    return Outcome::Read;
}

}  // namespace readout_client::detail
