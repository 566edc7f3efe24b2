/*
 * Draws sheets with known text, saves them as JPEG, sends them through readout_client_baidu_nopos
 * and compares the reply with what was drawn. A reply is a single string, a JSON document on
 * success or a text starting with "[TencentCloudSDKException]" on failure, so the tests look at
 * its beginning before they parse it. The engine is picked by the settings file in force, which
 * all tests share: each fixture points settings::useFile at its own temporary folder before a test
 * and resets it afterwards. The scripted engine keeps replies and a record of calls as further
 * shared state, cleared on both sides of a test.
 */
#include "readout_client.h"
#include "ppocr_route.h"
#include "separator_picture.h"

#include "failure.h"
#include "fswalk.h"
#include "settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace readout_client;
using testpictures::TextAt;

static QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// With Qt's grey weights (11, 16 and 5 parts of 32) this green comes to 227 of 255 and the yellow
// to 239, while kStrongRed comes to only 87.
static const QColor kPaleGreen(214, 240, 214);
static const QColor kPaleYellow(250, 244, 200);
// A strongly coloured sheet: its grey is far from white, so ink and paper lie
// closer together than on a pale tint.
static const QColor kStrongRed(255, 0, 0);

// The prefix ends at "requestId:" because the id after it is not fixed. Tests therefore compare
// with startsWith, never with the whole text.
static const QString kNoTextPrefix =
    u("[TencentCloudSDKException] code:FailedOperation.ImageNoText message:照片中未检测到文本 requestId:");
static const QString kDecodePrefix =
    u("[TencentCloudSDKException] code:FailedOperation.ImageDecodeFailed message:图片解码失败 requestId:");

// A blank goes when it touches a Chinese character and has Chinese, a digit, a hyphen or a bracket
// on its other side. "3 - 2" has no Chinese beside its blanks and keeps them, and so does "银行 ABC
// 存款", where each blank touches a Latin letter. Between English words even a double blank
// survives; blanks and line ends around the whole text are dropped.
TEST(CjkBlanks, RemovedBetweenChineseAndDigitsKeptBetweenWords) {
    const struct { const char* in; const char* out; } cases[] = {
        {"3-2 银 行 存 款", "3-2银行存款"},
        {"第 三 章 总 则", "第三章总则"},
        {"第 3 章", "第3章"},
        {"附 件 -1", "附件-1"},
        {"中文\u3000全角", "中文全角"},
        {"银行（ 存款 ）", "银行（存款）"},
        {"  3-2  货币资金 \n", "3-2货币资金"},
        {"Cash at bank", "Cash at bank"},
        {"3-2 Cash  at bank", "3-2 Cash  at bank"},
        {"银行 ABC 存款", "银行 ABC 存款"},
        {"3 - 2", "3 - 2"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(removeCjkBlanks(u(c.in)), u(c.out)) << c.in;
}

// The margins come as top, bottom, left, right, but QRect takes x, y, width, height. For {1, 2, 3,
// 4} on 100 by 200: x = 30, y = 20, width = 100 - 30 - 40 = 30, height = 200 - 20 - 40 = 140. Two
// opposite margins at the limit of 4 still leave two tenths in the middle.
TEST(Margins, CutTenthsFromEachEdge) {
    const struct { int t, b, l, r; QRect rect; } cases[] = {
        {0, 0, 0, 0, QRect(0, 0, 100, 200)},
        {1, 2, 3, 4, QRect(30, 20, 30, 140)},
        {4, 4, 4, 4, QRect(40, 80, 20, 40)},
        {9, -1, 5, 0, QRect(40, 80, 60, 120)},  // held to 0..4
    };
    for (const auto& c : cases)
        EXPECT_EQ(marginRect(100, 200, c.t, c.b, c.l, c.r), c.rect) << c.t << c.b << c.l << c.r;
    // Whole pixels, rounded down.
    EXPECT_EQ(marginRect(893, 1263, 1, 1, 1, 1), QRect(89, 126, 893 - 89 - 89, 1263 - 126 - 126));
}

// Recognition with the settings file of each test.
class RecognitionBase : public ::testing::Test {
protected:
    // Drawing text with Qt needs a GUI application object, so it has to exist before the first
    // sheet of the suite is drawn.
    static void SetUpTestSuite() { testpictures::ensureGuiApp(); }
    // Nothing creates absent.ini, so the test runs on the default settings whatever the machine's
    // own settings file says. Derived fixtures that name an engine replace this method and do not
    // call it.
    void SetUp() override { settings::useFile(dir.filePath("absent.ini")); }
    // The temporary folder goes away with the fixture, so the settings must not keep pointing into
    // it.
    void TearDown() override { settings::useFile(QString()); }

    // The name may hold a folder, as in "图片/0002.jpg", hence the mkpath. A failed save is reported
    // with EXPECT because ASSERT cannot be used in a function that returns a value.
    QString save(const QImage& image, const QString& name) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(testpictures::saveJpeg(image, path));
        return path;
    }
    // Truncating lets one test switch settings several times through the same file. The file is
    // closed before useFile gets its path, so the lines are on disk by the time they are read. The
    // ASSERT leaves only this helper, not the test that called it.
    void useSettings(const QString& lines) {
        const QString ini = dir.filePath("folvane.ini");
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.toUtf8());
        f.close();
        settings::useFile(ini);
    }

    QTemporaryDir dir;
};

// A reply taken apart: the lines in the order of the reply, and the same texts run together
// without a separator, so a heading found in two pieces, "3-2" and "货币资金", still compares as
// "3-2货币资金".
struct Parsed {
    QString joined;
    QStringList lines;
    bool confidencesAreIntegers = true;
    nlohmann::json doc;
};

// Takes success replies only: an error text is not JSON and makes the parse throw, which is why
// callers first assert that the reply does not start with "[TencentCloud".
static Parsed parseReply(const QString& reply) {
    Parsed p;
    p.doc = nlohmann::json::parse(reply.toStdString());
    for (const auto& d : p.doc.at("TextDetections")) {
        const QString text = QString::fromStdString(d.at("DetectedText").get<std::string>());
        p.lines << text;
        p.joined += text;
        const auto& c = d.at("Confidence");
        // The number must be stored as an integer: 99 passes, 99.0 does not, even though its value
        // lies within 0 to 100.
        if (!c.is_number_integer() || c.get<int>() < 0 || c.get<int>() > 100)
            p.confidencesAreIntegers = false;
    }
    return p;
}

// What both offline engines must do alike.
class EitherEngine : public RecognitionBase, public ::testing::WithParamInterface<const char*> {
protected:
    // The parameter goes into the settings file as the engine's name, so "tesseract" gives the
    // line READOUT_CLIENT=tesseract. The base SetUp is left out, since this file takes the place
    // of absent.ini.
    void SetUp() override { useSettings(QStringLiteral("READOUT_CLIENT=%1\n").arg(GetParam())); }
};

INSTANTIATE_TEST_SUITE_P(Offline, EitherEngine, ::testing::Values("ppocr", "tesseract"));

// The index must open the text and the words must follow somewhere, but what lies between is left
// open, so both engines can meet the same expectations. The second picture lies in a folder with a
// Chinese name, which covers paths outside ASCII as well.
TEST_P(EitherEngine, SeparatorHeadingsComeBackInTheCloudShape) {
    const struct { const char* heading; QColor tint; const char* name; const char* index; const char* rest; } cases[] = {
        {"3-2 货币资金", kPaleGreen, "0001.jpg", "3-2", "货币资金"},
        {"第三章 总则", kPaleYellow, "图片/0002.jpg", "第三章", "总则"},
        // Tesseract reads it as "1-6 Aq" with English beside Chinese; it
        // reads it again as Chinese.
        {"1-6 总则", kPaleGreen, "0007.jpg", "1-6", "总则"},
        {"3-2 货币资金", kStrongRed, "0008.jpg", "3-2", "货币资金"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        const QString path = save(testpictures::separatorSheet(c.tint, u(c.heading)), u(c.name));
        const QString reply = readout_client_baidu_nopos(path, "service-token", 0, 0, 0, 0);
        ASSERT_FALSE(reply.startsWith("[TencentCloud")) << reply.toStdString();
        const Parsed p = parseReply(reply);
        EXPECT_TRUE(p.joined.startsWith(u(c.index))) << p.joined.toStdString();
        EXPECT_TRUE(p.joined.contains(u(c.rest))) << p.joined.toStdString();
        EXPECT_FALSE(p.joined.contains(' ')) << p.joined.toStdString();
        EXPECT_TRUE(p.confidencesAreIntegers);
        EXPECT_EQ(p.doc.at("Language"), "zh");
        EXPECT_FALSE(p.doc.at("RequestId").get<std::string>().empty());
    }
}

// Three failures, two texts: a readable sheet without writing is "no text", while a file that is
// no picture and a file that does not exist both count as a decoding failure. All of them come
// back as replies; none is thrown.
TEST_P(EitherEngine, NoTextAndUnreadablePicturesGiveTheCloudErrorTexts) {
    const QString blank = save(testpictures::separatorSheet(kPaleGreen, std::vector<TextAt>{}), "0003.jpg");
    const QString reply = readout_client_baidu_nopos(blank, "service-token", 0, 0, 0, 0);
    EXPECT_TRUE(reply.startsWith(kNoTextPrefix)) << reply.toStdString();
    // A longer reply than the prefix means that a request id really follows it.
    EXPECT_GT(reply.size(), kNoTextPrefix.size());

    const QString garbage = dir.filePath("0004.jpg");
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture at all");
    f.close();
    for (const QString& path : {garbage, dir.filePath("missing.jpg")}) {
        const QString r = readout_client_baidu_nopos(path, "service-token", 0, 0, 0, 0);
        EXPECT_TRUE(r.startsWith(kDecodePrefix)) << r.toStdString();
    }
}

// Each case cuts one edge, so exactly one of the two headings should vanish. On a sheet of 893 by
// 1263, a right margin of 4 keeps the columns below 893 - 357 = 536, and the second heading starts
// at 560; a bottom margin of 2 keeps the rows above 1263 - 252 = 1011, and that heading lies near
// 1180.
TEST_P(EitherEngine, MarginsCropTheEdgesBeforeRecognition) {
    // "3-2 货币资金" near the top left, "第三章 总则" near the bottom right.
    const QImage sheet = testpictures::separatorSheet(
        kPaleGreen, {TextAt{u("3-2 货币资金"), QPoint(30, 110), 56}, TextAt{u("第三章 总则"), QPoint(560, 1180), 56}});
    const QString path = save(sheet, "0005.jpg");
    const struct { int t, b, l, r; bool first, second; } cases[] = {
        {0, 0, 0, 0, true, true},
        {2, 0, 0, 0, false, true},  // top 2/10 = 252 px cut
        {0, 2, 0, 0, true, false},
        {0, 0, 4, 0, false, true},  // left 4/10 = 357 px cut
        {0, 0, 0, 4, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << c.b << c.l << c.r);
        const QString reply = readout_client_baidu_nopos(path, "service-token", c.t, c.b, c.l, c.r);
        ASSERT_FALSE(reply.startsWith("[TencentCloud")) << reply.toStdString();
        const Parsed p = parseReply(reply);
        EXPECT_EQ(p.joined.contains(u("货币资金")), c.first) << p.joined.toStdString();
        EXPECT_EQ(p.joined.contains(u("总则")), c.second) << p.joined.toStdString();
    }
}

// The PP-OCRv4 engine, the default.
class Ppocr : public RecognitionBase {};

// Unlike the checks for both engines, this one wants the whole heading and nothing else. The plain
// cases come first, then grain and a skew of one degree either way, alone and together.
TEST_F(Ppocr, EveryHeadingIsReadExactlyAcrossTintSizeGrainAndSkew) {
    const QColor kPaleBlue(215, 230, 250), kPalePink(255, 222, 222), kStrongBlue(60, 140, 255);
    const struct { const char* heading; QColor tint; int size; double grain, skew; } cases[] = {
        {"3-2-1 货币资金", kPaleGreen, 56, 0, 0},
        {"第四章 风险评估", kPaleYellow, 56, 0, 0},
        {"第十一章 审计报告", kPaleBlue, 48, 0, 0},
        {"2-5 应收账款", kPalePink, 72, 0, 0},
        {"4-1 其他应付款", kStrongRed, 64, 0, 0},
        {"1-6 总则", kPaleGreen, 124, 0, 0},
        {"第二章 银行存款", kPaleYellow, 96, 12, 0},
        {"3-2 货币资金", kStrongRed, 56, 20, 0},
        {"第三章 长期股权投资", kPaleBlue, 48, 16, 1.0},
        {"5-3 应付职工薪酬", kPalePink, 56, 0, -1.0},
        {"第十章 实收资本", kStrongBlue, 72, 12, 1.0},
        {"6-12 固定资产", kPaleGreen, 124, 20, -1.0},
    };
    // Counts for both the grain's seed and the file name, so no two cases share either. The six
    // cases without grain use h0 to h5; the seventh raises n to 7 for its seed and is saved as h7,
    // the eighth has seed 9 and file h9.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heading << " size " << c.size << " grain " << c.grain << " skew " << c.skew);
        QImage sheet = testpictures::separatorSheet(c.tint, u(c.heading), c.size);
        if (c.skew != 0)
            sheet = testpictures::skewed(sheet, c.skew, c.tint);
        // Grain goes on after the skew, so the noise lies on the turned sheet and is not itself
        // turned and smoothed.
        if (c.grain > 0)
            sheet = testpictures::withGrain(sheet, c.grain, unsigned(++n));
        const QString reply = readout_client_baidu_nopos(save(sheet, QStringLiteral("h%1.jpg").arg(n++)), "t", 0, 0, 0, 0);
        ASSERT_FALSE(reply.startsWith("[TencentCloud")) << reply.toStdString();
        const Parsed p = parseReply(reply);
        // The heading is drawn with its blank but read back without it, so the expected text
        // passes through removeCjkBlanks: "2-5 应收账款" is compared as "2-5应收账款".
        EXPECT_EQ(p.joined, removeCjkBlanks(u(c.heading))) << reply.toStdString();
        EXPECT_TRUE(p.confidencesAreIntegers);
    }
}

// Guards against text being found where there is none: in flat colour, in noise of up to 30 on the
// dark red sheet, and on a turned sheet given white instead of its own tint.
TEST_F(Ppocr, BlankAndGrainySheetsHaveNoText) {
    const std::vector<TextAt> none;
    const QImage sheets[] = {
        testpictures::separatorSheet(kPaleYellow, none),
        testpictures::separatorSheet(kStrongRed, none),
        testpictures::withGrain(testpictures::separatorSheet(kPaleGreen, none), 12),
        testpictures::withGrain(testpictures::separatorSheet(kStrongRed, none), 30),
        testpictures::skewed(testpictures::separatorSheet(kPaleGreen, none), 1.0, Qt::white),
    };
    int n = 0;
    for (const QImage& sheet : sheets) {
        SCOPED_TRACE(n);
        const QString reply = readout_client_baidu_nopos(save(sheet, QStringLiteral("b%1.jpg").arg(n++)), "t", 0, 0, 0, 0);
        EXPECT_TRUE(reply.startsWith(kNoTextPrefix)) << reply.toStdString();
    }
    // Margins that cut the heading away.
    const QString path = save(testpictures::separatorSheet(kPaleGreen, u("3-2 货币资金")), "m.jpg");
    // With all four margins at their limit, a sheet of 893 by 1263 keeps only the 179 by 253
    // pixels that start at (357, 505).
    EXPECT_TRUE(readout_client_baidu_nopos(path, "t", 4, 4, 4, 4).startsWith(kNoTextPrefix));
}

TEST_F(Ppocr, LinesComeTopToBottomThenLeftToRight) {
    // The texts are listed out of reading order on purpose: the lowest line comes first, and of
    // the two at height 300 the right one (x = 520) precedes the left one (x = 80). Only sorting
    // by position can give the expected list.
    const QImage sheet = testpictures::separatorSheet(
        kPaleGreen, {TextAt{u("第三章 总则"), QPoint(80, 900), 56}, TextAt{u("应收账款"), QPoint(520, 300), 56},
                     TextAt{u("货币资金"), QPoint(80, 300), 56}, TextAt{u("3-2"), QPoint(80, 600), 40},
                     TextAt{u("银行存款"), QPoint(300, 610), 72}});
    const QString reply = readout_client_baidu_nopos(save(sheet, "order.jpg"), "t", 0, 0, 0, 0);
    ASSERT_FALSE(reply.startsWith("[TencentCloud")) << reply.toStdString();
    // The small "3-2" starts higher than the large text beside it, but
    // shares its row.
    EXPECT_EQ(parseReply(reply).lines, QStringList({u("货币资金"), u("应收账款"), u("3-2"), u("银行存款"), u("第三章总则")}))
        << reply.toStdString();

    // Lines set close together (1.2 line height) stay apart.
    const QImage tight = testpictures::separatorSheet(
        kPaleYellow, {TextAt{u("应收账款明细表"), QPoint(100, 300), 32}, TextAt{u("其他应付款明细"), QPoint(100, 338), 32},
                      TextAt{u("第十一章 审计报告"), QPoint(100, 376), 32}});
    // The counterpart of the shared row above: these lines start 38 pixels apart, and a row rule
    // that is too generous would merge them or mix their order.
    const QString tightReply = readout_client_baidu_nopos(save(tight, "tight.jpg"), "t", 0, 0, 0, 0);
    ASSERT_FALSE(tightReply.startsWith("[TencentCloud")) << tightReply.toStdString();
    EXPECT_EQ(parseReply(tightReply).lines, QStringList({u("应收账款明细表"), u("其他应付款明细"), u("第十一章审计报告")}))
        << tightReply.toStdString();
}

// Reads the pictures one by one first, then again with four threads at once. Whole documents are
// compared, so a changed confidence fails the test just as a changed character does.
TEST_F(Ppocr, FourThreadsReadAsOne) {
    const char* headings[] = {"3-2 货币资金", "第三章 总则", "2-5 应收账款", "第十一章 审计报告",
                              "4-1 其他应付款", "1-6 总则", "第四章 风险评估", "6-12 固定资产"};
    std::vector<QString> paths;
    for (const char* h : headings)
        paths.push_back(save(testpictures::withGrain(testpictures::separatorSheet(kPaleYellow, u(h)), 10),
                             QStringLiteral("t%1.jpg").arg(paths.size())));
    // The reply without its request id.
    const auto reading = [](const QString& reply) {
        nlohmann::json doc = nlohmann::json::parse(reply.toStdString());
        doc.erase("RequestId");
        return doc.dump();
    };
    // The second vector gets its full size before the threads start. Each thread then writes only
    // to elements of its own, which needs no lock; growing the vector meanwhile could move
    // elements under another thread.
    std::vector<std::string> alone, together(paths.size());
    for (const QString& p : paths)
        alone.push_back(reading(readout_client_baidu_nopos(p, "tok", 0, 0, 0, 0)));
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // The atomic counter gives each index to one thread only. With eight pictures the
            // values 0 to 7 are work, and every thread stops at its first value of 8 or more. A
            // quick thread simply takes more pictures.
            for (size_t i; (i = next++) < paths.size();)
                together[i] = reading(readout_client_baidu_nopos(paths[i], "tok", 0, 0, 0, 0));
        });
    for (auto& th : threads)
        th.join();
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(together[i], alone[i]) << headings[i];
}

TEST_F(Ppocr, MissingOrBrokenModelsGiveInternalError) {
    const QString models = QString(FOLVANE_BIN_DIR) + "/../lib/models";
    const QString picture = save(testpictures::separatorSheet(kPaleGreen, u("3-2 货币资金")), "p.jpg");
    // QFile::copy refuses to overwrite, so each target folder must be new. The damage to a single
    // file is done after the copy, which leaves the other two files good and ties the failure to
    // one cause.
    const auto copyModels = [&](const QString& folder) {
        QDir().mkpath(folder);
        for (const char* f : {"ch_PP-OCRv4_det_infer.onnx", "ch_PP-OCRv4_rec_infer.onnx", "ppocr_keys_v1.txt"})
            ASSERT_TRUE(QFile::copy(models + "/" + f, folder + "/" + f)) << f;
    };
    const QString missing = dir.filePath(u("模型/缺检测"));
    copyModels(missing);
    QFile::remove(missing + "/ch_PP-OCRv4_det_infer.onnx");
    const QString broken = dir.filePath(u("模型/坏识别"));
    copyModels(broken);
    {
        QFile f(broken + "/ch_PP-OCRv4_rec_infer.onnx");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a model");
    }
    const QString shortKeys = dir.filePath(u("模型/字符表"));
    copyModels(shortKeys);
    {
        QFile f(shortKeys + "/ppocr_keys_v1.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Two characters only, far fewer than the recognition model knows. The files all exist and
        // the model itself loads, so this mismatch can only show when table and model are
        // compared.
        f.write("a\nb\n");
    }
    const struct { QString folder; const char* reason; } cases[] = {
        {missing, "找不到模型文件"},
        {broken, "模型文件无法使用"},
        {shortKeys, "字符表与识别模型不符"},
        {dir.filePath("nowhere"), "找不到模型文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        useSettings("PPOCR_MODEL_FOLDER=" + c.folder + "\n");
        // The capture spans both calls, because the count further down is about the pair: each
        // reply carries the reason, the error stream shows it once.
        testing::internal::CaptureStderr();
        const QString first = readout_client_baidu_nopos(picture, "t", 0, 0, 0, 0);
        const QString second = readout_client_baidu_nopos(picture, "t", 0, 0, 0, 0);
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        for (const QString& reply : {first, second}) {
            EXPECT_TRUE(reply.startsWith(u("[TencentCloudSDKException] code:InternalError message:识别引擎启动失败：")))
                << reply.toStdString();
            EXPECT_TRUE(reply.contains(u(c.reason))) << reply.toStdString();
            EXPECT_TRUE(reply.contains(" requestId:"));
        }
        // The reason once on the error stream, not once per picture.
        EXPECT_EQ(err.count(u(c.reason)), 1) << err.toStdString();
    }
    // The folder in place again: read at once.
    useSettings(QString());
    // Empty settings lead back to the default folder. The failures before must not be remembered
    // for the new choice, or this reading would fail as well.
    EXPECT_TRUE(parseReply(readout_client_baidu_nopos(picture, "t", 0, 0, 0, 0)).joined.startsWith("3-2"));
}

// Any program that links the recogniser finds its models: beside the
// program first, then beside the recogniser's library (where the build puts
// them); the setting alone when it is set.
TEST_F(Ppocr, ModelsAreSoughtBesideTheProgramThenBesideTheLibrary) {
    const QString program = QString(FOLVANE_BIN_DIR) + "/models";
    const QString library = QDir::cleanPath(QString(FOLVANE_BIN_DIR) + "/../lib/models");
    // The order matters: the program's own folder wins over the library's. With the setting
    // present the list shrinks to that one folder, with no fallback to the other two.
    EXPECT_EQ(detail::modelFolders(), QStringList({program, library}));
    useSettings(u("PPOCR_MODEL_FOLDER=/opt/模型\n"));
    EXPECT_EQ(detail::modelFolders(), QStringList({u("/opt/模型")}));

    const QString complete = dir.filePath("complete"), partial = dir.filePath("partial");
    QDir().mkpath(complete);
    QDir().mkpath(partial);
    for (const char* f : {"ch_PP-OCRv4_det_infer.onnx", "ch_PP-OCRv4_rec_infer.onnx", "ppocr_keys_v1.txt"}) {
        // Opening for writing creates an empty file, and that is enough here: modelFolderIn goes
        // by which files are present, not by what they contain.
        QFile(complete + "/" + f).open(QIODevice::WriteOnly);
        if (QByteArray(f) != "ppocr_keys_v1.txt")
            QFile(partial + "/" + f).open(QIODevice::WriteOnly);
    }
    const QString none = dir.filePath("none");
    EXPECT_EQ(detail::modelFolderIn({none, partial, complete}), complete);
    EXPECT_EQ(detail::modelFolderIn({complete, none}), complete);
    try {
        detail::modelFolderIn({none, partial});
        ADD_FAILURE() << "no folder holds the models";
    } catch (const common::Failure& e) {
        // The message names, for each folder tried, the first file it lacks. The folder "none"
        // lacks the detection model already; "partial" has both models, so its first gap is the
        // character table.
        EXPECT_EQ(common::errorText(e), u("找不到模型文件：") + none + "/ch_PP-OCRv4_det_infer.onnx；" + partial +
                                            "/ppocr_keys_v1.txt");
    }
}

// The child half of RecognisingLeavesNothingInTheHomeOrTemporaryFolder:
// started with FOLVANE_READOUT_CHILD naming a picture, the program reads it
// with the default engine, prints the text and ends before any test runs,
// so that the runtime starts in a process of its own.
[[maybe_unused]] static const bool kReadoutChild = [] {
    const QString picture = QString::fromLocal8Bit(qgetenv("FOLVANE_READOUT_CHILD"));
    // Without the variable the initialiser returns and the tests run as usual. With it, the code
    // below ends the process, so main is never reached.
    if (picture.isEmpty())
        return false;
    // No fixture exists this early, so the default settings have to be arranged here, by the same
    // means as in RecognitionBase.
    settings::useFile(QFileInfo(picture).absolutePath() + "/absent.ini");
    const QString reply = readout_client_baidu_nopos(picture, "t", 0, 0, 0, 0);
    // An error reply is printed in full, so the parent's comparison shows the reason instead of an
    // empty text.
    const QString text = reply.startsWith("[TencentCloud") ? reply : parseReply(reply).joined;
    std::fputs((text.toUtf8() + "\n").constData(), stdout);
    std::fflush(stdout);
    std::exit(0);
}();

// Everything below the folder, a path a line.
static std::string entriesUnder(const QString& folder) {
    // The result is one string, so a failed comparison with "" prints the leftover paths
    // themselves. Folders count too: an empty folder left behind is also a trace.
    QStringList found;
    common::walkTree(folder, [&](const common::FolderListing& l) {
        for (const QStringList* names : {&l.folders, &l.files})
            for (const QString& name : *names)
                found << l.folder + "/" + name;
        return true;
    });
    return found.join('\n').toStdString();
}

// The runtime keeps usage records and a device identifier in the home
// folder and logs in the temporary folder unless told not to; whatever the
// caller's environment says, a recognition writes none of them.
TEST_F(Ppocr, RecognisingLeavesNothingInTheHomeOrTemporaryFolder) {
    const QString picture = save(testpictures::separatorSheet(kPaleGreen, u("3-2 货币资金")), "child/p.jpg");
    // The empty string stands for the variable being absent, "0" for a caller who has set it. Both
    // must end with the same empty folders.
    for (const char* telemetry : {"", "0"}) {
        SCOPED_TRACE(std::string("ORT_DISABLE_TELEMETRY=") + telemetry);
        QTemporaryDir fresh;
        const QString home = fresh.filePath("home"), tmp = fresh.filePath("tmp");
        ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(tmp));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The XDG variables can send caches and settings to places outside HOME, where the check
        // would not see them. Removing them keeps such files under the fresh home folder.
        for (const char* name : {"ORT_DISABLE_TELEMETRY", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            env.remove(name);
        if (*telemetry)
            env.insert("ORT_DISABLE_TELEMETRY", telemetry);
        env.insert("HOME", home);
        env.insert("TMPDIR", tmp);
        env.insert("FOLVANE_READOUT_CHILD", picture);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same program again. The filter excludes every test, so if the variable were
        // not honoured the child would run no tests, and its output would not match the heading.
        child.start("/proc/self/exe", {"--gtest_filter=-*"});
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), u("3-2货币资金"));
        EXPECT_EQ(entriesUnder(home), "");
        EXPECT_EQ(entriesUnder(tmp), "");
    }
}

// The Tesseract engine, chosen in the settings.
class Tesseract : public RecognitionBase {
protected:
    void SetUp() override { useSettings("READOUT_CLIENT=tesseract\n"); }
};

TEST_F(Tesseract, FourThreadsAtOnceEachWithItsOwnEngine) {
    const QString a = save(testpictures::separatorSheet(kPaleGreen, u("3-2 货币资金")), "a.jpg");
    const QString b = save(testpictures::separatorSheet(kPaleYellow, u("第三章 总则")), "b.jpg");
    std::vector<QString> replies(8);
    // Engines started by earlier tests are in the count already, so only the difference across
    // this test tells anything.
    const int enginesBefore = enginesStarted();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Thread t owns the slots 2t and 2t + 1 and reads the two pictures in turn, even
            // threads beginning with a and odd ones with b. Slot 3 is t = 1, i = 1, an even sum,
            // so it holds picture a and must start with "3-2". Replies swapped between threads
            // would show.
            for (int i = 0; i < 2; ++i)
                replies[size_t(t * 2 + i)] = readout_client_baidu_nopos((t + i) % 2 ? b : a, "tok", 0, 0, 0, 0);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(enginesStarted() - enginesBefore, 4);  // kept for the second picture
    for (int k = 0; k < 8; ++k) {
        const int t = k / 2, i = k % 2;
        const Parsed p = parseReply(replies[size_t(k)]);
        EXPECT_TRUE(p.joined.startsWith((t + i) % 2 ? u("第三章") : u("3-2"))) << p.joined.toStdString();
    }
}

TEST_F(Tesseract, EngineThatCannotStartGivesInternalError) {
    QTemporaryDir empty;
    useSettings("READOUT_CLIENT=tesseract\nTESSDATA_PATH=" + empty.path() + "\n");
    const QString path = save(testpictures::separatorSheet(kPaleGreen, u("3-2 货币资金")), "0006.jpg");
    QString reply;
    // A fresh thread, so that its engine starts with the unusable data folder.
    std::thread([&] { reply = readout_client_baidu_nopos(path, "tok", 0, 0, 0, 0); }).join();
    EXPECT_TRUE(reply.startsWith(u("[TencentCloudSDKException] code:InternalError message:"))) << reply.toStdString();
    EXPECT_TRUE(reply.contains(" requestId:"));
}

// Needs no drawn sheets and no GUI application: the scripted engine answers by the path's text,
// and the picture paths used here need not exist.
class Scripted : public ::testing::Test {
protected:
    void SetUp() override {
        const QString ini = dir.filePath("scripted.ini");
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("READOUT_CLIENT=scripted\n");
        f.close();
        settings::useFile(ini);
        scripted::clear();
    }
    void TearDown() override {
        scripted::clear();
        settings::useFile(QString());
    }
    QTemporaryDir dir;
};

TEST_F(Scripted, RepliesByPathThenNameThenStar) {
    scripted::setReply("0001.jpg", "{\"TextDetections\": []}");
    scripted::setReply("/pics/b/0001.jpg", "by path");
    scripted::setReply("*", "fallback");
    EXPECT_EQ(readout_client_baidu_nopos("/pics/a/0001.jpg", "tok", 1, 2, 3, 4), "{\"TextDetections\": []}");
    EXPECT_EQ(readout_client_baidu_nopos("/pics/b/0001.jpg", "tok", 0, 0, 0, 0), "by path");
    EXPECT_EQ(readout_client_baidu_nopos("/pics/a/0002.jpg", "tok", 0, 0, 0, 0), "fallback");

    const auto calls = scripted::calls();
    ASSERT_EQ(calls.size(), 3u);
    // The margins differ from one another, 1 to 4, so a swapped pair would be noticed.
    EXPECT_EQ(calls[0].picturePath, "/pics/a/0001.jpg");
    EXPECT_EQ(calls[0].serviceToken, "tok");
    EXPECT_EQ(calls[0].top, 1);
    EXPECT_EQ(calls[0].bottom, 2);
    EXPECT_EQ(calls[0].left, 3);
    EXPECT_EQ(calls[0].right, 4);
}

// With no matching key and no star the reply is an empty string, not an error text and not an
// exception.
TEST_F(Scripted, UnknownPicturesGetTheEmptyValue) {
    EXPECT_EQ(readout_client_baidu_nopos("/pics/0009.jpg", "tok", 0, 0, 0, 0), "");
}

TEST_F(Scripted, ThrowsAndDelays) {
    scripted::setThrow("0001.jpg", u("网络错误"));
    scripted::setReply("0002.jpg", "late", 150);
    try {
        readout_client_baidu_nopos("/p/0001.jpg", "tok", 0, 0, 0, 0);
        FAIL() << "no throw";
    } catch (const std::exception& e) {
        EXPECT_EQ(common::errorText(e), u("网络错误"));
    }
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(readout_client_baidu_nopos("/p/0002.jpg", "tok", 0, 0, 0, 0), "late");
    // The delay asked for is 150 ms; the bound is 10 ms lower to allow for the coarseness of
    // timers.
    EXPECT_GE(timer.elapsed(), 140);
}

TEST_F(Scripted, ScriptFileOfTheSetting) {
    const QString script = dir.filePath(u("脚本.json"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A reply may be written in two ways: an object comes back as JSON text, a string comes back
    // as it stands, which is how error texts are scripted. A "throw" entry makes the call fail
    // with common::Failure.
    f.write(u("{\"0001.jpg\": {\"reply\": {\"TextDetections\": [{\"DetectedText\": \"3-2货币资金\", \"Confidence\": 99}]}},"
              " \"0002.jpg\": {\"reply\": \"[TencentCloudSDKException] code:FailedOperation.ImageNoText "
              "message:照片中未检测到文本 requestId:x\"},"
              " \"0003.jpg\": {\"throw\": \"boom\"}}")
                .toUtf8());
    f.close();
    const QString ini = dir.filePath("scripted.ini");
    QFile s(ini);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(("READOUT_CLIENT=scripted\nREADOUT_SCRIPT=" + script + "\n").toUtf8());
    s.close();
    settings::useFile(ini);
    scripted::clear();

    const auto doc = nlohmann::json::parse(readout_client_baidu_nopos("/p/0001.jpg", "t", 0, 0, 0, 0).toStdString());
    EXPECT_EQ(doc["TextDetections"][0]["DetectedText"], u("3-2货币资金").toStdString());
    EXPECT_TRUE(readout_client_baidu_nopos("/p/0002.jpg", "t", 0, 0, 0, 0).startsWith(kNoTextPrefix));
    EXPECT_THROW(readout_client_baidu_nopos("/p/0003.jpg", "t", 0, 0, 0, 0), common::Failure);

    EXPECT_THROW(scripted::loadScript(dir.filePath("missing.json")), common::Failure);
}

TEST_F(Scripted, UnusableScriptFileFailsEveryCall) {
    // Each text breaks at a different depth: no JSON, JSON that is not an object, an entry that is
    // not an object, a "throw" that is not a string, and a delay that is not a number beside a
    // usable reply.
    const char* scripts[] = {"not json", "[1, 2]", "{\"0001.jpg\": 5}", "{\"0001.jpg\": {\"throw\": 5}}",
                             "{\"0001.jpg\": {\"reply\": \"x\", \"delay_ms\": \"soon\"}}"};
    for (const char* text : scripts) {
        SCOPED_TRACE(text);
        const QString script = dir.filePath("bad.json");
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        const QString ini = dir.filePath("scripted.ini");
        QFile s(ini);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly | QIODevice::Truncate));
        s.write(("READOUT_CLIENT=scripted\nREADOUT_SCRIPT=" + script + "\n").toUtf8());
        s.close();
        settings::useFile(ini);
        scripted::clear();
        // Not only the first picture: a broken script must not turn into
        // empty replies for the rest of the run.
        for (int i = 0; i < 2; ++i)
            EXPECT_THROW(readout_client_baidu_nopos("/p/0001.jpg", "t", 0, 0, 0, 0), common::Failure) << i;
    }
}
