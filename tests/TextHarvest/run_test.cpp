// The recognition run and its per-picture work, with the scripted host and
// the scripted recognition client.
#include "harvestkit.h"

#include "cutjpg.h"
#include "readout_client.h"
#include "timetext.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <nlohmann/json.hpp>

#include <random>

using harvestkit::drainEvents;
using harvestkit::HarvestTest;
using plinth::HostAnswer;
using Op = plinth::ScriptedHost::Op;
namespace scripted = readout_client::scripted;

namespace {
// Each test lays out a folder of small pictures, queues the host's answers and the recognition
// replies, and then runs a worker from makeWorker to its end with runToEnd. What the run did is
// read back from the signals and boxes gathered in rec, the calls both scripted sides recorded,
// the JSON files beside the pictures and the log. The page has to exist and the replies have to be
// set before the worker starts. The scripted replies are shared state, so the loops drop the
// recorder and the page between cases, and clear the client wherever an earlier reply or call
// would count again.
const QString kReply = QStringLiteral("{\"TextDetections\": [{\"DetectedText\": \"3-2 货币资金\", \"Confidence\": 99}]}");

// Opened without text mode, so the CR LF endings stay visible to the comparisons. The name is
// relative to the current directory, so the log must be read before a test changes directory
// again. A log that cannot be opened reads as an empty string.
QString logOf(const TextHarvest::NowThread& w) {
    QFile f(w.loggin_name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
// The time comes from the worker itself, so the expected text never depends on the clock.
QString firstLine(const TextHarvest::NowThread& w) {
    return QStringLiteral("[开始处理]") + w.start_time + QStringLiteral("\r\n");
}
// Makes found paths independent of the temporary folder's name. The order is kept, since the
// discovery cases compare it.
QStringList rel(const QString& root, const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths)
        out << QDir(root).relativeFilePath(p);
    return out;
}
}  // namespace

class RunTest : public HarvestTest {};

// Discovery over trees: which pictures are new, in which order, and how the
// run ends when none is left to recognise.
TEST_F(RunTest, DiscoveryAndItsEnds) {
    // Paths in jpgs and others are relative to the temporary tree, while expectFound is relative
    // to its folder p. An empty expectFound also turns on the checks for a run with nothing to do.
    struct Case {
        const char* name;
        std::vector<const char*> jpgs, others, empties;
        QStringList expectFound;
        QStringList expectSignal1;
    } cases[] = {
        {"result beside", {"p/0003.jpg", "p/0004.jpg"}, {"p/0003.json"}, {}, {"0004.jpg"}, {"运行结束，请检查文件"}},
        {"case and suffix", {"p/A.JPG", "p/0006.jpg.bak"}, {}, {}, {"0006.jpg.bak"}, {"运行结束，请检查文件"}},
        {"all done", {"p/0001.jpg"}, {"p/0001.json"}, {}, {}, {""}},
        {"order: files, then sub-folders, Windows' order",
         {"p/b/0001.jpg", "p/a1/0002.jpg", "p/0009.jpg", "p/B1.jpg", "p/a1.jpg"}, {}, {},
         {"0009.jpg", "a1.jpg", "B1.jpg", "a1/0002.jpg", "b/0001.jpg"}, {"运行结束，请检查文件"}},
    };
    // The cases fix the discovery rules. 0003.json beside 0003.jpg leaves only 0004.jpg to do;
    // A.JPG is passed over while 0006.jpg.bak is taken; a folder's own files come before its
    // sub-folders, and a1.jpg sorts before B1.jpg because case is ignored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tree;
        // The log goes to ./log, so each case works inside its own tree and finds no log folder
        // from the case before.
        QDir::setCurrent(tree.path());
        makePage();
        scripted::setReply("*", kReply);
        host->answerAlways(Op::EachFunctionNum, HostAnswer::fromNumber(50));
        const QString root = tree.filePath("p");
        for (const char* j : c.jpgs) {
            // QImage::save does not create folders, so the sub-folders must exist first.
            QDir().mkpath(QFileInfo(tree.filePath(j)).path());
            QImage img(8, 8, QImage::Format_RGB32);
            img.fill(Qt::white);
            // The format is named because Qt would otherwise derive it from the suffix, and
            // 0006.jpg.bak has none it knows.
            img.save(tree.filePath(j), "JPG");
        }
        for (const char* o : c.others) {
            QFile f(tree.filePath(o));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("{}");
        }
        auto w = makeWorker(root, 50);
        runToEnd(*w);
        EXPECT_EQ(rel(root, w->file_list), c.expectFound);
        EXPECT_EQ(rec->named("signal1"), c.expectSignal1);
        // With nothing to recognise the run still ends in a fixed way: one warning box, one "fail"
        // colour, an empty signal1 text and a log that holds only its first line.
        if (c.expectFound.isEmpty()) {
            EXPECT_EQ(rec->boxes, QStringList{"警告|无需要OCR的图片！"});
            EXPECT_EQ(rec->named("WidgetColorSignal"), QStringList{"fail"});
            EXPECT_EQ(logOf(*w), firstLine(*w));
        }
        rec.reset();
        ownedPage.reset();
        page = nullptr;
        scripted::clear();
        // The tree is removed at the end of the pass, so the current directory has to leave it
        // first; Windows refuses to delete a directory in use.
        QDir::setCurrent(dir.path());
    }
}

TEST_F(RunTest, AFolderLinkIsNotEnteredAndTheLogIsCrLf) {
    makePage();
    scripted::setReply("*", kReply);
    host->answerAlways(Op::EachFunctionNum, HostAnswer::fromNumber(9));
    const QString pic = picture("p/a/0001.jpg");
    // If the link were followed, the same picture would be found twice, as p/a/0001.jpg and
    // p/z/0001.jpg. The list of one entry proves it is not.
    ASSERT_TRUE(QFile::link(path("p/a"), path("p/z")));
    auto w = makeWorker(path("p"), 5);
    runToEnd(*w);
    EXPECT_EQ(w->file_list, QStringList{pic});
    // The whole log is compared, so an extra line or a bare line feed fails the test.
    EXPECT_EQ(logOf(*w), firstLine(*w) + pic + QStringLiteral("  识别成功保存JSON文件\r\n运行结束，请检查文件\r\n"));
    EXPECT_EQ(w->loggin_name, QStringLiteral("./log/底稿OCR运行日志_") + w->start_time + ".txt");
    const QStringList lines = rec->named("signal2");
    ASSERT_EQ(lines.size(), 2);
    // The message shows the absolute folder, although loggin_name itself stays relative.
    EXPECT_EQ(lines[0], QStringLiteral("保存日志的文件夹为：") + QDir::currentPath() + QStringLiteral("/log。\n日志文件名为：底稿OCR运行日志_") +
                            w->start_time + ".txt\n");
    EXPECT_EQ(lines[1], QStringLiteral("开始OCR图片\n"));
}

TEST_F(RunTest, AMissingFolderOrAnEmptyTextEndsWithItsText) {
    // A path that does not exist and an empty text must end alike, with the message in both
    // signal1 and the log.
    for (const QString& root : {path("absent"), QString()}) {
        QTemporaryDir here;
        QDir::setCurrent(here.path());
        makePage();
        auto w = makeWorker(root, 5);
        runToEnd(*w);
        EXPECT_EQ(rec->named("signal1"), QStringList{"文件路径不存在!"});
        EXPECT_EQ(logOf(*w), firstLine(*w) + QStringLiteral("文件路径不存在!\r\n"));
        rec.reset();
        ownedPage.reset();
        page = nullptr;
        QDir::setCurrent(dir.path());
    }
    // A file as the folder yields no picture.
    file("plain.jpg", "x");
    makePage();
    // The path exists, so this run gets past the missing-folder end and stops at the one for no
    // pictures.
    auto w = makeWorker(path("plain.jpg"), 5);
    runToEnd(*w);
    EXPECT_EQ(rec->boxes, QStringList{"警告|无需要OCR的图片！"});
}

TEST_F(RunTest, RefusalsBeforeTheLog) {
    struct Case {
        const char* name;
        QString serviceToken;
        std::function<void(plinth::ScriptedHost&)> script;
        QStringList events;
    } cases[] = {
        {"no service token", "", [](plinth::ScriptedHost&) {}, {"signal1|获取OCRtoken失败！"}},
        {"not signed in", "svc", [](plinth::ScriptedHost& h) { h.answer(Op::CheckToken, HostAnswer::fromBool(false)); },
         {"WidgetColorSignal|fail", "signal1|请登录后使用！"}},
        {"check throws", "svc", [](plinth::ScriptedHost& h) { h.fail(Op::CheckToken, "错误：套接字操作尝试一个无法连接的主机。"); },
         {"WidgetColorSignal|fail", "signal1|与服务器连接超时!请确认网络是否通畅！"}},
        {"check throws its own text", "svc", [](plinth::ScriptedHost& h) { h.fail(Op::CheckToken, "服务器错误"); },
         {"WidgetColorSignal|fail", "signal1|服务器错误"}},
    };
    // The last two cases differ only in the host's error text. The socket error is replaced by the
    // time-out message, while "服务器错误" reaches the user unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePage();
        page->setOCRtoken(c.serviceToken);
        picture("p/0001.jpg");
        c.script(*host);
        // The host is kept across the cases and its count goes on growing, so only the difference
        // is tested.
        const int before = host->callCount(Op::CheckToken);
        auto w = makeWorker(path("p"), 5);
        runToEnd(*w);
        // One call is expected even without a service token: the sign-in check is made in that
        // case too.
        EXPECT_EQ(host->callCount(Op::CheckToken), before + 1);
        QStringList events = rec->events;
        // Progress events are dropped; the remaining events must match in order as well as in
        // content.
        events.removeAll("ProcessBar_signal|3");
        EXPECT_EQ(events, c.events);
        // A refused run leaves no trace on disk, so not even the log folder may appear.
        EXPECT_FALSE(QFileInfo::exists(path("log")));
        EXPECT_TRUE(scripted::calls().empty());
        rec.reset();
        ownedPage.reset();
        page = nullptr;
    }
}

TEST_F(RunTest, QuotaCutByTheCheckBox) {
    for (bool ticked : {true, false}) {
        SCOPED_TRACE(ticked);
        QTemporaryDir tree;
        makePage();
        page->OcrRequestsCheckBox->setChecked(ticked);
        scripted::setReply("*", kReply);
        // The host reports 100 left after each picture, so only the 3 given to makeWorker can cut
        // the run.
        host->answerAlways(Op::EachFunctionNum, HostAnswer::fromNumber(100));
        for (int i = 1; i <= 10; ++i) {
            QImage img(8, 8, QImage::Format_RGB32);
            img.fill(Qt::white);
            img.save(tree.filePath(QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0'))), "JPG");
        }
        auto w = makeWorker(tree.path(), 3);
        runToEnd(*w);
        // The cut does not shorten file_list. With the box ticked all 10 pictures are listed but
        // AllOCR is 3; unticked, all 10 are sent although the count is 3.
        EXPECT_EQ(w->file_list.size(), 10);
        EXPECT_EQ(page->AllOCR.load(), ticked ? 3 : 10);
        EXPECT_EQ(int(scripted::calls().size()), ticked ? 3 : 10);
        if (ticked) {
            QStringList sent;
            for (const auto& c : scripted::calls())
                sent << QFileInfo(c.picturePath).fileName();
            // Pictures are recognised in parallel, so the order of the calls is not fixed; only
            // which three were sent matters.
            sent.sort();
            EXPECT_EQ(sent, (QStringList{"0001.jpg", "0002.jpg", "0003.jpg"}));
            EXPECT_TRUE(rec->named("WidgetColorSignal").isEmpty());  // held back: no "success"
        } else {
            EXPECT_EQ(rec->named("WidgetColorSignal"), QStringList{"success"});
        }
        rec.reset();
        ownedPage.reset();
        page = nullptr;
        scripted::clear();
    }
}

TEST_F(RunTest, EmptyPicturesStopTheRunAfterTheShrinking) {
    makePage();
    // The threshold is in bytes, as the file size checks below show.
    TextHarvest::setPicSizeThreshold(2000);
    picture("p/0001.jpg");
    file("p/0002.jpg", "");
    const QString big = picture("p/0003.jpg", QSize(400, 300), Qt::red);
    // Noise makes the picture larger than the threshold.
    {
        // This overwrites the plain red picture, which JPEG would pack too small for the test. The
        // seed is fixed so that runs repeat.
        QImage img(400, 300, QImage::Format_RGB32);
        std::mt19937 rng(1);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                img.setPixel(x, y, qRgb(rng() % 256, rng() % 256, rng() % 256));
        img.save(big, "JPG");
    }
    // Without this guard the later size check could pass on a picture that never needed shrinking.
    ASSERT_GT(QFileInfo(big).size(), 2000);
    file("p/0004.jpg", "");
    picture("p/0005.jpg");
    auto w = makeWorker(path("p"), 5);
    runToEnd(*w);
    const QString e2 = path("p/0002.jpg"), e4 = path("p/0004.jpg");
    // Both empty pictures are reported, in list order: the first one does not end the scan.
    EXPECT_EQ(rec->boxes, (QStringList{"警告|" + e2 + "大小为0KB", "警告|" + e4 + "大小为0KB"}));
    EXPECT_EQ(rec->named("signal1"), (QStringList{e2 + "大小为0KB。请检查后继续。\n", e4 + "大小为0KB。请检查后继续。\n"}));
    EXPECT_EQ(rec->named("WidgetColorSignal"), (QStringList{"fail", "fail"}));
    // The large picture lies between the two empty ones and is still shrunk. The stop comes
    // afterwards, before any picture is sent or logged.
    EXPECT_LE(QFileInfo(big).size(), 2000);
    EXPECT_TRUE(scripted::calls().empty());
    EXPECT_EQ(logOf(*w), firstLine(*w));
}

TEST_F(RunTest, AFailedShrinkEndsTheRunRed) {
    makePage();
    // The text file has 20 bytes, well over 3, so shrinking is tried and fails on content that is
    // no image.
    TextHarvest::setPicSizeThreshold(3);
    file("p/0001.jpg", "not a picture at all");
    auto w = makeWorker(path("p"), 5);
    runToEnd(*w);
    EXPECT_EQ(rec->named("WidgetColorSignal"), QStringList{"fail"});
    EXPECT_TRUE(rec->named("signal1").isEmpty());
    // A failed shrink must leave the user's file byte for byte as it was.
    EXPECT_EQ(bytes("p/0001.jpg"), QByteArray("not a picture at all"));
}

class PictureTest : public HarvestTest {};

TEST_F(PictureTest, TheMarginsReachTheRequestInOrder) {
    // Both texts and expect run top, bottom, left, right. An empty field counts as 0, so "4", "",
    // "2", "0" becomes 4, 0, 2, 0.
    struct Case {
        QStringList texts;
        int expect[4];
    } cases[] = {{{"", "", "", ""}, {0, 0, 0, 0}}, {{"4", "", "2", "0"}, {4, 0, 2, 0}}};
    for (const Case& c : cases) {
        makePage();
        page->ImagetopEdit->setText(c.texts[0]);
        page->ImageBottomEdit->setText(c.texts[1]);
        page->ImageLeftEdit->setText(c.texts[2]);
        page->ImageRightEdit->setText(c.texts[3]);
        scripted::setReply("*", kReply);
        picture("m/0001.jpg");
        auto w = makeWorker(path("m"), 5, "svc-token");
        runToEnd(*w);
        const auto calls = scripted::calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].serviceToken, "svc-token");
        EXPECT_EQ((std::vector<int>{calls[0].top, calls[0].bottom, calls[0].left, calls[0].right}),
                  (std::vector<int>(c.expect, c.expect + 4)));
        // Both cases use the same picture. With its result left in place, the second run would
        // take it as done and send nothing.
        QFile::remove(path("m/0001.json"));
        rec.reset();
        ownedPage.reset();
        page = nullptr;
        scripted::clear();
    }
}

TEST_F(PictureTest, AResultIsSavedCountedAndRecorded) {
    makePage();
    // Set to a value different from the worker's token, so the checks below can tell which of the
    // two each host call carries.
    page->token.set(QStringLiteral("T-page-now"));
    // One picture after the other, so the count kept is the later answer.
    scripted::setReply("0012.jpg", kReply);
    // The 500 ms delay makes this picture ask for the count second, so it gets 40 and 0012.jpg
    // gets 41.
    scripted::setReply("0006.jpg.bak", kReply, 500);
    host->answer(Op::EachFunctionNum, HostAnswer::fromNumber(41));
    const QString pic = picture("r/0012.jpg");
    const QString bak = picture("r/0006.jpg.bak");
    host->answer(Op::EachFunctionNum, HostAnswer::fromNumber(40));
    auto w = makeWorker(path("r"), 42);
    runToEnd(*w);
    // The reply is saved indented by two spaces with its keys in their original order:
    // DetectedText stays ahead of Confidence.
    EXPECT_EQ(bytes("r/0012.json"), QString("{\n  \"TextDetections\": [\n    {\n      \"DetectedText\": \"3-2 货币资金\",\n"
                                             "      \"Confidence\": 99\n    }\n  ]\n}").toUtf8());
    // Only the last suffix is replaced, so 0006.jpg.bak gives 0006.jpg.json.
    EXPECT_TRUE(QFileInfo::exists(path("r/0006.jpg.json")));
    const auto counts = host->calls(Op::EachFunctionNum);
    ASSERT_EQ(counts.size(), 2u);
    // The count is asked with the token the worker was given, while the usage record carries the
    // page's token.
    EXPECT_EQ(counts[0].token, plinth::Token("T-worker"));
    EXPECT_EQ(counts[0].kind, "OCR");
    const auto records = host->calls(Op::FunctionLog);
    ASSERT_EQ(records.size(), 2u);
    for (const auto& r : records) {
        EXPECT_EQ(r.record.functionNumber, 316);
        EXPECT_EQ(r.record.token, plinth::Token("T-page-now"));
        EXPECT_EQ(r.record.success, 1);
        EXPECT_EQ(r.record.count, 1);
        EXPECT_EQ(r.record.startTime, page->startTime());
        // The record keeps the reply as received, not the indented form written to disk.
        EXPECT_EQ(r.record.note, kReply);
        EXPECT_TRUE(r.record.params == "{\"img_path\": \"" + pic + "\"}" ||
                    r.record.params == "{\"img_path\": \"" + bak + "\"}") << r.record.params.toStdString();
    }
    EXPECT_EQ(w->ocrNum().number(), int64_t(40));
    auto shown = rec->named("Ocr_signal");
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"40", "41"}));
    EXPECT_EQ(page->ocrEdit->text(), QStringLiteral("40"));
}

TEST_F(PictureTest, AChineseParamIsEscapedInTheRecord) {
    makePage();
    scripted::setReply("*", kReply);
    picture("底稿/0001.jpg");
    auto w = makeWorker(path("底稿"), 5);
    runToEnd(*w);
    const auto records = host->calls(Op::FunctionLog);
    ASSERT_EQ(records.size(), 1u);
    // The two characters of the folder name are U+5E95 and U+7A3F. The record must hold them as
    // literal backslash escapes, while the ASCII part of the path stays readable.
    EXPECT_TRUE(records[0].record.params.contains("\\u5e95\\u7a3f/0001.jpg")) << records[0].record.params.toStdString();
}

TEST_F(PictureTest, EmptyRepliesAndFailuresLeaveThePictureForTheNextRun) {
    // Four outcomes in one run: an empty reply, a reply that is not JSON, a good one, and a good
    // one whose result cannot be written.
    makePage();
    scripted::setReply("0001.jpg", "");
    scripted::setReply("0002.jpg", "not json");
    scripted::setReply("0003.jpg", kReply);
    scripted::setReply("0004.jpg", kReply);
    host->fail(Op::FunctionLog, "记录失败");
    host->answerAlways(Op::EachFunctionNum, HostAnswer::fromNumber(7));
    const QString p1 = picture("e/0001.jpg");
    picture("e/0002.jpg");
    const QString p3 = picture("e/0003.jpg");
    const QString p4 = picture("e/0004.jpg");
    // A folder with the result's name blocks the write. It does not count as a result during
    // discovery, so 0004.jpg is still sent.
    QDir().mkpath(path("e/0004.json/inner"));  // the result cannot be written there
    auto w = makeWorker(path("e"), 5);
    runToEnd(*w);
    EXPECT_TRUE(rec->named("signal1").contains(p1 + "识别返回内容为空"));
    const QString log = logOf(*w);
    EXPECT_TRUE(log.contains(p1 + "识别结果为空 \r\n"));
    EXPECT_TRUE(log.contains(p3 + "  识别成功保存JSON文件\r\n"));
    EXPECT_FALSE(log.contains(p4));
    EXPECT_FALSE(QFileInfo::exists(path("e/0001.json")));
    EXPECT_FALSE(QFileInfo::exists(path("e/0002.json")));
    EXPECT_TRUE(QFileInfo::exists(path("e/0003.json")));  // FunctionLog failing does not stop it
    // Not JSON: no count used; the unwritable result used its count.
    EXPECT_EQ(host->callCount(Op::EachFunctionNum), 2);
    EXPECT_EQ(host->callCount(Op::FunctionLog), 2);
    // Only a picture whose result reached the disk counts as finished, so the other three are
    // found again by the next run.
    EXPECT_EQ(w->finishList(), QStringList{p3});
    EXPECT_TRUE(w->codeValue().truthy());
    EXPECT_EQ(rec->named("signal1").last(), "运行结束，请检查文件");
}

// Four pictures are in work at once. The first fails after 300 ms while the other three need 1500
// ms, so pictures 5 and 6 get their turn after the error and are skipped.
TEST_F(PictureTest, ACloudErrorStopsThePicturesNotYetTested) {
    for (bool noText : {true, false}) {
        SCOPED_TRACE(noText);
        QTemporaryDir tree;
        makePage();
        const QString error = noText ? QStringLiteral("[TencentCloudSDKException] code:FailedOperation.ImageNoText "
                                                      "message:照片中未检测到文本 requestId:abc")
                                     : QStringLiteral("[TencentCloudSDKException] code:AuthFailure message:签名错误 requestId:r1");
        scripted::setReply("0001.jpg", error, 300);
        for (const char* n : {"0002.jpg", "0003.jpg", "0004.jpg"})
            scripted::setReply(n, kReply, 1500);
        QStringList pics;
        for (int i = 1; i <= 6; ++i) {
            const QString p = tree.filePath(QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            QImage img(8, 8, QImage::Format_RGB32);
            img.fill(Qt::white);
            img.save(p, "JPG");
            pics << p;
        }
        auto w = makeWorker(tree.path(), 50);
        runToEnd(*w);
        // The code is the text between "code:" and "requestId", with its trailing space. The log
        // shows it for both errors, but signal1 has a shorter sentence of its own for ImageNoText.
        const QString code = noText ? QStringLiteral("FailedOperation.ImageNoText message:照片中未检测到文本 ")
                                    : QStringLiteral("AuthFailure message:签名错误 ");
        const QStringList s1 = rec->named("signal1");
        EXPECT_EQ(s1.first(), noText ? "文件" + pics[0] + ", 照片中未检测到文本\n" : "文件" + pics[0] + ", 错误码:" + code + "\n");
        EXPECT_EQ(s1.last(), "\n发生错误");
        EXPECT_EQ(rec->named("OCRSignal"), QStringList{"完成"});
        // Four calls but three finished pictures: those already sent when the error came are still
        // saved.
        EXPECT_EQ(scripted::calls().size(), 4u);
        const QString log = logOf(*w);
        EXPECT_TRUE(log.contains("文件" + pics[0] + ", 错误码:" + code + "\r\n"));
        EXPECT_TRUE(log.endsWith("发生错误\r\n"));
        EXPECT_EQ(w->finishList().size(), 3);
        EXPECT_EQ(w->runFirstValue(), 0);
        EXPECT_EQ(rec->named("WidgetColorSignal"), QStringList{"fail"});
        rec.reset();
        ownedPage.reset();
        page = nullptr;
        scripted::clear();
    }
}

TEST_F(PictureTest, ACountOfZeroSkipsTheLaterPictures) {
    makePage();
    // With the box unticked all six pictures are handed out although the count is 4, so the
    // skipping has to come from the zero the host reports.
    page->OcrRequestsCheckBox->setChecked(false);
    scripted::setReply("*", kReply, 800);
    host->answerAlways(Op::EachFunctionNum, HostAnswer::fromNumber(0));
    for (int i = 1; i <= 6; ++i)
        picture(QStringLiteral("z/%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    auto w = makeWorker(path("z"), 4);
    runToEnd(*w);
    EXPECT_EQ(scripted::calls().size(), 4u);
    // The first two lines of signal2 name the log and announce the start. After them comes one
    // line for each of the two skipped pictures, then their total.
    EXPECT_EQ(rec->named("signal2").mid(2),
              (QStringList{"OCR可用数量为0\n", "OCR可用数量为0\n", "OCR可用数量不足，2张图片未识别\n"}));
    EXPECT_EQ(w->runFirstValue(), 0);
    EXPECT_TRUE(rec->named("WidgetColorSignal").isEmpty());
}

TEST_F(PictureTest, TenPicturesGiveSuccessOnceFromTheLast) {
    makePage();
    scripted::setReply("*", kReply);
    host->answerAlways(Op::EachFunctionNum, HostAnswer::fromNumber(90));
    for (int i = 1; i <= 10; ++i)
        picture(QStringLiteral("t/%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    auto w = makeWorker(path("t"), 100);
    runToEnd(*w);
    QStringList tail;
    for (const QString& e : rec->events)
        if ((e.startsWith("ProcessBar_signal") && e != "ProcessBar_signal|3") || e.startsWith("WidgetColorSignal"))
            tail << e;
    QStringList expect;
    // Nine pictures report 0. The last one sends "success" before its 1, and this order is part of
    // the check.
    for (int i = 0; i < 9; ++i)
        expect << "ProcessBar_signal|0";
    expect << "WidgetColorSignal|success" << "ProcessBar_signal|1";
    EXPECT_EQ(tail, expect);
}

// Many pictures with random delays at both ends: one "success", every
// picture saved once, the log whole. Run under ThreadSanitizer too.
TEST_F(PictureTest, FiftyPicturesWithRandomDelays) {
    makePage();
    std::mt19937 rng(7);
    for (int i = 1; i <= 50; ++i) {
        const QString name = QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        picture("s/" + name, QSize(8, 8));
        scripted::setReply(name, kReply, int(rng() % 30));
    }
    // One answer for each picture, from 1000 down to 951; the delays let the answers overtake one
    // another.
    for (int i = 0; i < 50; ++i)
        host->answer(Op::EachFunctionNum, HostAnswer::fromNumber(1000 - i), int(rng() % 10));
    auto w = makeWorker(path("s"), 1000);
    w->waits.pictureMs = 1;
    runToEnd(*w);
    EXPECT_EQ(rec->named("WidgetColorSignal"), QStringList{"success"});
    EXPECT_EQ(w->finishList().size(), 50);
    EXPECT_EQ(w->successList().size(), 50);
    // Two log lines written into each other would break this text and lower the count.
    EXPECT_EQ(logOf(*w).count("识别成功保存JSON文件\r\n"), 50);
    EXPECT_EQ(page->ocrEdit->text().isEmpty(), false);
    EXPECT_EQ(rec->named("signal1"), QStringList{"运行结束，请检查文件"});
}

TEST_F(PictureTest, RetryEndsAfterAResult) {
    makePage();
    // Only the content of "Response" is saved; the wrapper and the key "x" beside it must not
    // appear in the file.
    scripted::setReply("0001.jpg", "{\"Response\": {\"TextDetections\": []}, \"x\": 1}");
    const QString pic = picture("q/0001.jpg");
    auto w = makeWorker(path("q"), 5);
    // retry is called directly on the test's thread, so the list and the log name that a run would
    // fill in are set by hand.
    w->file_list = QStringList{pic};
    w->loggin_name = path("retry.txt");
    w->retry(pic);
    drainEvents();
    EXPECT_EQ(scripted::calls().size(), 1u);
    EXPECT_EQ(bytes("q/0001.json"), QByteArray("{\n  \"TextDetections\": []\n}"));
}

// The size test is strictly greater: a picture of exactly the threshold is
// left alone, one byte more and it is rewritten.
TEST_F(RunTest, OnlyPicturesAboveTheThresholdAreShrunk) {
    // With 0 the threshold equals the file size and the file must stay as it is. With 1 the
    // threshold is one byte lower, so the file is over it and is rewritten.
    for (int over : {0, 1}) {
        SCOPED_TRACE(over);
        QTemporaryDir tree;
        makePage();
        // An empty reply gives no result file and no count, so the test looks at the shrinking
        // alone.
        scripted::setReply("*", "");
        const QString p = tree.filePath("0001.jpg");
        QImage img(60, 60, QImage::Format_RGB32);
        std::mt19937 rng(5);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                img.setPixel(x, y, qRgb(rng() % 256, rng() % 256, rng() % 256));
        ASSERT_TRUE(img.save(p, "PNG"));  // PNG content: a rewrite makes it JPEG
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        // The same QFile is opened again after the run, and opening one that is still open fails.
        f.close();
        TextHarvest::setPicSizeThreshold(double(before.size() - over));
        auto w = makeWorker(tree.path(), 5);
        runToEnd(*w);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        EXPECT_EQ(after == before, over == 0);
        // JPEG data starts with the bytes FF D8 and PNG data does not, so this shows that the
        // picture was really encoded anew.
        EXPECT_EQ(after.startsWith("\xff\xd8"), over == 1);
        EXPECT_TRUE(rec->named("WidgetColorSignal").isEmpty());
        rec.reset();
        ownedPage.reset();
        page = nullptr;
        scripted::clear();
    }
}

TEST_F(PictureTest, ACountThatIsNoNumberFailsTheLaterPictures) {
    makePage();
    page->OcrRequestsCheckBox->setChecked(false);
    // The first picture returns after 100 ms and brings in the count "很多". The other three in work
    // take 1200 ms, so pictures 5 and 6 are tested while that text is the current count.
    scripted::setReply("0001.jpg", kReply, 100);
    scripted::setReply("*", kReply, 1200);
    host->answer(Op::EachFunctionNum, HostAnswer::fromText("很多"));
    host->answerAlways(Op::EachFunctionNum, HostAnswer::fromNumber(9));
    for (int i = 1; i <= 6; ++i)
        picture(QStringLiteral("n/%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    auto w = makeWorker(path("n"), 10);
    runToEnd(*w);
    EXPECT_EQ(scripted::calls().size(), 4u);  // the two tested after "很多" are never sent
    EXPECT_TRUE(rec->named("Ocr_signal").contains("很多"));
    EXPECT_EQ(w->finishList().size(), 4);
    // Unlike a cloud error, a picture failing on the count does not end the run as an error.
    EXPECT_EQ(rec->named("signal1"), QStringList{"运行结束，请检查文件"});
}

// A stop ends the pictures' waits: those not yet tested are skipped at once,
// so a stopped run (and a page that goes) does not wait out every picture.
TEST_F(PictureTest, AStopEndsThePicturesWaits) {
    makePage();
    scripted::setReply("*", kReply);
    for (int i = 1; i <= 8; ++i)
        picture(QStringLiteral("w/%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    auto w = makeWorker(path("w"), 50);
    // Far longer than the 10 seconds allowed below, so the test passes only if the stop cuts the
    // waits short.
    w->waits.pictureMs = 30000;
    w->start();
    QElapsedTimer clock;
    clock.start();
    // Stopping earlier could end the run before the pictures are handed out, and their waits would
    // go untested. The time limit keeps a broken run from hanging here.
    while (page->AllOCR.load() != 8 && clock.elapsed() < 60000)
        QThread::msleep(5);  // the pool has the pictures
    ASSERT_EQ(page->AllOCR.load(), 8);
    w->requestStop();
    EXPECT_TRUE(w->wait(10000));
    // A QThread must not be destroyed while it runs, so this waits without limit in case the check
    // above has failed.
    w->wait();
    // The worker's signals are queued to this thread and reach the recorder only once its events
    // are processed.
    drainEvents();
    EXPECT_TRUE(scripted::calls().empty());
    EXPECT_EQ(rec->named("signal1"), QStringList{"\n发生错误"});
}
