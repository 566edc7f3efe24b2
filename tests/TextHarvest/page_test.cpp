// The picture recognition page: display slots, the start and its refusals,
// the end of a run, the service token and the grid preview.
#include "harvestkit.h"

#include "PicThread.h"
#include "cutjpg.h"
#include "readout_client.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

using harvestkit::drainEvents;
using harvestkit::HarvestTest;
using plinth::HostAnswer;
using Op = plinth::ScriptedHost::Op;
namespace scripted = readout_client::scripted;

namespace {
// A reply with no detected text still counts as a result: a picture answered with it gets its
// .json file, unlike one answered with an empty reply or an error.
const QString kReply = QStringLiteral("{\"TextDetections\": []}");
}

// Adds the two ways these tests start a run: one that follows it to its end, and one that returns
// in the middle of it, with a known number of pictures in work.
class PageTest : public HarvestTest {
protected:
    // Clicks start and waits for the run's thread, if one started.
    void startAndFinish() {
        // A refused start leaves thread1 null, so the wait is skipped and only the events are
        // drained. After a run thread1 is still set, and tests read the ended worker's count, root
        // and log name through it.
        page->pushButton->click();
        if (page->thread1) {
            while (!page->thread1->wait(10))
                QCoreApplication::processEvents();
        }
        drainEvents();
    }
    // Starts a run over eight pictures in `folder` that take 0.6 s each and
    // returns once four of them are in work.
    void clickOverEightSlowPictures(const QString& folder) {
        // A count of 50 for eight pictures keeps the count from ending the run, so a test that
        // sees fewer than eight calls knows that its stop was the cause.
        host->answerAlways(Op::GetFunNum, HostAnswer::fromNumber(50));
        host->answerAlways(Op::EachFunctionNum, HostAnswer::fromNumber(50));
        scripted::setReply("*", kReply, 600);
        for (int i = 1; i <= 8; ++i) {
            QImage img(8, 8, QImage::Format_RGB32);
            img.fill(Qt::white);
            // The number is padded to four digits with zeros, so 1 becomes 0001.jpg and name order
            // is the same as number order.
            img.save(QDir(folder).filePath(QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0'))), "JPG");
        }
        page->setFilePath(folder);
        page->pushButton->click();
        QElapsedTimer clock;
        clock.start();
        // Polls in steps of at most 5 ms, far below the 600 ms a reply takes, so the loop ends
        // while the first four pictures are still in work and no fifth has begun.
        while (scripted::calls().size() < 4u && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_EQ(scripted::calls().size(), 4u);
    }
};

TEST_F(PageTest, ConstructionAndTheStandAloneLook) {
    makePage();
    EXPECT_EQ(page->windowTitle(), "OCR图片功能");
    EXPECT_TRUE(page->ocrEdit->isReadOnly());
    EXPECT_TRUE(page->QtextEdit->isReadOnly());
    EXPECT_EQ(page->filePath(), "E:\\00Pic");
    // Both counters start at 1, so they are equal before any run; the next test relies on this for
    // its first notice.
    EXPECT_EQ(page->ResultStash, 1);
    EXPECT_EQ(page->AllOCR.load(), 1);
    EXPECT_TRUE(page->ocrToken().isEmpty() || page->ocrToken() == "svc");
    // The page itself is not shown in this test, so isVisible() would be false for any child.
    // isVisibleTo(page) tells whether the label would appear together with the page.
    EXPECT_FALSE(page->Finishlabel->isVisibleTo(page));
}

TEST_F(PageTest, TheProgressBarStepsAndCompletes) {
    makePage();
    // Equal counters complete the bar and leave the counter.
    page->ChangeProcessBar(0);
    EXPECT_EQ(page->OcrPBar->value(), 100);
    EXPECT_TRUE(page->Finishlabel->isVisibleTo(page));
    EXPECT_FALSE(page->OcrPBar->isTextVisible());
    EXPECT_EQ(page->ResultStash, 1);
    // After a start: the k-th notice shows (k-1)/N; 3 completes, 2.5 and 3.5 step.
    page->ResultStash = 0;
    page->AllOCR = 4;
    page->OcrPBar->setValue(0);
    // With N = 4 the bar shows the counter before it is raised: 0/4 gives 0, 1/4 gives 25 and 2/4
    // gives 50. The counter then stands at 3.
    const double notices[] = {0, 2.5, 3.5};
    const int shown[] = {0, 25, 50};
    for (int k = 0; k < 3; ++k) {
        page->ChangeProcessBar(notices[k]);
        EXPECT_EQ(page->OcrPBar->value(), shown[k]);
    }
    // Exactly 3 means completion, not a step: the bar jumps from 50 to 100 and the counter stays
    // at 3.
    page->ChangeProcessBar(3);
    EXPECT_EQ(page->OcrPBar->value(), 100);
    EXPECT_EQ(page->ResultStash, 3);
}

TEST_F(PageTest, DisplaySlots) {
    makePage();
    page->changeOcrNum("57");
    EXPECT_EQ(page->OcrNum.number(), int64_t(57));
    EXPECT_EQ(page->ocrEdit->text(), "57");
    // Text that is no whole number is displayed as it came, but the count behind it becomes 0
    // rather than 5.
    page->changeOcrNum("5.5");
    EXPECT_EQ(page->OcrNum.number(), int64_t(0));
    EXPECT_EQ(page->ocrEdit->text(), "5.5");

    const struct {
        const char* word;
        const char* colour;
    } colours[] = {{"success", "rgb(32,205,32)"}, {"fail", "rgb(255,0,0)"}, {"Success", "rgb(0,0,0)"},
                   {"success ", "rgb(0,0,0)"}};
    // The word is compared exactly. A capital letter or a trailing space already makes it an
    // unknown word, which is painted black instead of green or red.
    for (const auto& c : colours) {
        page->WidgetColorFun(c.word);
        EXPECT_TRUE(page->widget_2->styleSheet().contains(c.colour)) << c.word;
    }

    // printtext adds no line break of its own: "b" joins "a" on one line, and "c" starts a new one
    // only because "b" brought its "\n".
    page->printtext("a");
    page->printtext("b\n");
    page->printtext("c");
    EXPECT_EQ(page->QtextEdit->toPlainText(), "ab\nc");

    page->showWarning("注意");
    EXPECT_EQ(rec->boxes, QStringList{"警告|注意"});
}

TEST_F(PageTest, TheRunStateWordGoesToTheMainWindowOnly) {
    makePage();
    page->OCRingFunction("开始");  // no main window: nothing, no crash
    // makePage(true) does not touch ownedPage, so the first page has to be released by hand before
    // the second one is built.
    ownedPage.reset();
    rec.reset();
    makePage(true);
    QSignalSpy relayed(main.get(), &pagekit::MainWinSignals::OCRSignal);
    emit page->OCRSignal("开始");
    // One emission has to arrive exactly once; a second connection between page and main window
    // would show here as 2.
    ASSERT_EQ(relayed.size(), 1);
    EXPECT_EQ(relayed[0][0].toString(), "开始");
}

TEST_F(PageTest, EndThreadBeforeAndAfterARun) {
    makePage();
    // No run has been started, so there is nothing to stop and no colour word is sent.
    page->end_thread();
    EXPECT_TRUE(rec->named("WidgetColorSignal").isEmpty());
    host->answerAlways(Op::GetFunNum, HostAnswer::fromNumber(3));
    scripted::setReply("*", kReply);
    picture("p/0001.jpg");
    page->setFilePath(path("p"));
    startAndFinish();
    // Drops the "success" the finished run has sent, so the list below holds what end_thread adds.
    // The worker has ended but is still known to the page, which is enough for "fail".
    rec->events.clear();
    page->end_thread();
    drainEvents();
    EXPECT_EQ(rec->named("WidgetColorSignal"), QStringList{"fail"});
}

TEST_F(PageTest, StartRefusalsAndCounts) {
    // The expected number of CheckToken calls shows how far a start got: 0 when fetching the count
    // failed, 1 when it was refused at or after the sign-in check, 2 when a run took place. A case
    // without a CheckToken script relies on the host's default answer, which lets the start pass.
    struct Case {
        const char* name;
        std::function<void(plinth::ScriptedHost&)> script;
        QStringList boxes;
        bool red;
        int64_t runCount;  // 0: no run
        int checkCalls;
    } cases[] = {
        {"true counts 1", [](plinth::ScriptedHost& h) { h.answer(Op::GetFunNum, HostAnswer::fromBool(true)); }, {}, false, 1, 2},
        {"digits", [](plinth::ScriptedHost& h) { h.answer(Op::GetFunNum, HostAnswer::fromText("7")); }, {}, false, 7, 2},
        {"false", [](plinth::ScriptedHost& h) { h.answer(Op::GetFunNum, HostAnswer::fromBool(false)); },
         {"警告|可用OCR数量为0，如需继续使用请联系技术人员"}, true, 0, 1},
        {"no number", [](plinth::ScriptedHost& h) { h.answer(Op::GetFunNum, HostAnswer::fromText("很多")); },
         {"警告|可用OCR数量为0，如需继续使用请联系技术人员"}, true, 0, 1},
        {"unreachable", [](plinth::ScriptedHost& h) { h.fail(Op::GetFunNum, "[WinError 10065] 套接字操作尝试一个无法连接的主机。"); },
         {"警告|与服务器连接超时!请确认网络是否通畅！"}, false, 0, 0},
        {"other failure", [](plinth::ScriptedHost& h) { h.fail(Op::GetFunNum, "服务器忙"); }, {"警告|服务器忙"}, false, 0, 0},
        {"not signed in, count 0",
         [](plinth::ScriptedHost& h) {
             // Both reasons to refuse hold at once. The sign-in box alone is expected, so the
             // sign-in check has to come before the test for a count of 0, and the colour stays
             // off red.
             h.answer(Op::GetFunNum, HostAnswer::fromNumber(0));
             h.answer(Op::CheckToken, HostAnswer::fromBool(false));
         },
         {"警告|请您先登录"}, false, 0, 1},
        {"check throws", [](plinth::ScriptedHost& h) {
             // The failure text about an unreachable host is replaced by the timeout message here
             // too, as in "unreachable", while "服务器忙" above is shown unchanged.
             h.answer(Op::GetFunNum, HostAnswer::fromNumber(5));
             h.fail(Op::CheckToken, "套接字操作尝试一个无法连接的主机");
         }, {"警告|与服务器连接超时!请确认网络是否通畅！"}, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case starts with no recorded calls and no leftover answers;
        // otherwise callCount would add up over the cases.
        host = std::make_shared<plinth::ScriptedHost>();
        entry->setHostServices(host);
        makePage();
        scripted::setReply("*", "");  // an empty reply leaves the run's count as it started
        picture("c/0001.jpg");
        page->setFilePath(path("c"));
        c.script(*host);
        startAndFinish();
        EXPECT_EQ(rec->boxes, c.boxes);
        EXPECT_EQ(rec->named("WidgetColorSignal").contains("fail"), c.red);
        EXPECT_EQ(host->callCount(Op::CheckToken), c.checkCalls);
        EXPECT_EQ(bool(page->thread1), c.runCount > 0);
        if (page->thread1) {
            // The worker holds the count as a number whatever form the host sent: true gives 1 and
            // the text "7" gives 7.
            EXPECT_EQ(page->thread1->ocrNum().number(), c.runCount);
        }
        EXPECT_FALSE(page->Finishlabel->isVisibleTo(page) && c.runCount == 0);
        // All cases share the folder "c". A result file left there would mark the picture as done
        // for the next case.
        QFile::remove(path("c/0001.json"));
        rec.reset();
        ownedPage.reset();
        page = nullptr;
        scripted::clear();
    }
}

TEST_F(PageTest, ARunFromTheButton) {
    makePage(true);
    QString handed = path("p");
    // The page has not been given this folder before the click. It asks the main window during the
    // start, and this handler, called directly, sets the path in time for the worker to get it as
    // root_path.
    QObject::connect(main.get(), &pagekit::MainWinSignals::OcrParamSignal, page, [&] { page->setFilePath(handed); });
    host->answerAlways(Op::GetFunNum, HostAnswer::fromNumber(5));
    host->answerAlways(Op::EachFunctionNum, HostAnswer::fromNumber(4));
    scripted::setReply("*", kReply);
    picture("p/0001.jpg");
    // Text from before the run, to show that a start clears the view.
    page->QtextEdit->setPlainText("old");
    QSignalSpy words(main.get(), &pagekit::MainWinSignals::OCRSignal);
    startAndFinish();
    EXPECT_EQ(page->thread1->root_path, handed);
    EXPECT_TRUE(QFileInfo::exists(path("p/0001.json")));
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words[0][0].toString(), "开始");
    EXPECT_EQ(words[1][0].toString(), "完成");
    EXPECT_TRUE(page->QtextEdit->toPlainText().endsWith("开始OCR图片\n运行结束，请检查文件"));
    EXPECT_FALSE(page->QtextEdit->toPlainText().contains("old"));
    EXPECT_EQ(page->pushButton->text(), "识别");
    EXPECT_TRUE(page->pushButton->isEnabled());
    EXPECT_TRUE(page->Finishlabel->isVisibleTo(page));
    // The start fetched 5, and the host reported 4 after the picture; the display has to follow
    // the later number.
    EXPECT_EQ(page->ocrEdit->text(), "4");
    EXPECT_EQ(rec->named("WidgetColorSignal"), QStringList{"success"});
}

// A run that ends without a final text, and a start that fails after "开始",
// both give the button back and unlock the results page.
TEST_F(PageTest, NoLockedPage) {
    makePage(true);
    QSignalSpy words(main.get(), &pagekit::MainWinSignals::OCRSignal);
    host->answerAlways(Op::GetFunNum, HostAnswer::fromNumber(5));
    // SetUp's threshold is far above any file here. With 3, the 11 bytes below, which are no JPEG,
    // lead to a run that ends without sending signal1, the case wanted here.
    TextHarvest::setPicSizeThreshold(3);
    file("p/0001.jpg", "undecodable");
    page->setFilePath(path("p"));
    startAndFinish();
    EXPECT_TRUE(rec->named("signal1").isEmpty());
    EXPECT_TRUE(page->pushButton->isEnabled());
    EXPECT_EQ(page->pushButton->text(), "识别");
    EXPECT_TRUE(page->Finishlabel->isVisibleTo(page));
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words[1][0].toString(), "完成");

    words.clear();
    // Calling true_run directly passes over the checks behind the button, so a count that is no
    // number gets as far as the start itself. "完成" must still follow "开始", or the results page
    // would stay locked.
    page->OcrNum = HostAnswer::fromText("不是数字");
    page->true_run();
    EXPECT_TRUE(page->pushButton->isEnabled());
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words[0][0].toString(), "开始");
    EXPECT_EQ(words[1][0].toString(), "完成");
}

// A second start while the first run still works: the first worker lives
// until its thread ends, the second run waits for it and sends no picture
// twice, and only the second run's end unlocks the results page.
TEST_F(PageTest, ARestartWhileTheOldWorkerRuns) {
    makePage(true);
    QSignalSpy words(main.get(), &pagekit::MainWinSignals::OCRSignal);
    host->answerAlways(Op::GetFunNum, HostAnswer::fromNumber(5));
    host->answerAlways(Op::EachFunctionNum, HostAnswer::fromNumber(5));
    scripted::setReply("*", kReply, 400);
    picture("p/0001.jpg");
    page->setFilePath(path("p"));
    page->pushButton->click();
    // QPointer turns null when its object is deleted, which lets the test see the end of the first
    // worker without touching freed memory.
    QPointer<TextHarvest::NowThread> first = page->thread1;
    ASSERT_TRUE(first);
    page->true_run();
    QPointer<TextHarvest::NowThread> second = page->thread1;
    ASSERT_NE(first, second);
    // Waiting for the second worker covers the first as well, because the second does not begin
    // its work before the first has ended.
    while (!second->wait(10))
        QCoreApplication::processEvents();
    drainEvents();
    EXPECT_FALSE(first);  // deleted once its thread had ended
    // The first run has saved the result of the only picture, so the second finds nothing left to
    // send.
    EXPECT_EQ(scripted::calls().size(), 1u);
    QStringList seen;
    for (const auto& w : words)
        seen << w[0].toString();
    // Two starts but one "完成": the end of the replaced run must not unlock the page while the
    // second run is still to come.
    EXPECT_EQ(seen, (QStringList{"开始", "开始", "完成"}));
}

TEST_F(PageTest, TheServiceTokenOnEveryShow) {
    makePage();
    page->setOCRtoken(QString());
    page->show();
    EXPECT_EQ(rec->boxes, QStringList{"警告|没有主窗口，无法获取OCRtoken"});
    page->hide();
    rec.reset();
    ownedPage.reset();

    makePage(true);
    page->setOCRtoken(QString());
    // The two replies are used in turn: the first show gets "svc-1", the second one fails.
    host->answer(Op::GetFunctionToken, HostAnswer::fromText("svc-1"));
    host->fail(Op::GetFunctionToken, "取不到");
    entry->show();
    EXPECT_EQ(page->ocrToken(), "svc-1");
    entry->hide();
    entry->show();
    // A failed fetch shows a box but keeps the token from the earlier show, so the page can still
    // work with it.
    EXPECT_EQ(page->ocrToken(), "svc-1");
    EXPECT_EQ(rec->boxes, QStringList{"警告|取不到"});
    const auto calls = host->calls(Op::GetFunctionToken);
    ASSERT_EQ(calls.size(), 2u);
    // The request carries the token the page was constructed with, not the service token it is
    // asking for.
    EXPECT_EQ(calls[0].token, plinth::Token("T-page"));
    EXPECT_EQ(calls[0].number, 4);
    entry->hide();
}

// Runs the grid preview and hands back the lines of its log, which show the files it went through
// and the outcome.
class PreviewTest : public HarvestTest {
protected:
    QStringList preview(const QString& folder) {
        page->setFilePath(folder);
        page->browseOImages();
        // Also reached when the folder was refused: wait returns at once for a thread that was not
        // started.
        while (!page->picthread->wait(10))
            QCoreApplication::processEvents();
        drainEvents();
        const QStringList logs = QDir(path("log")).entryList({"底稿创建OCR模板图片*.txt"});
        if (logs.isEmpty())
            return {};
        QFile f(path("log/" + logs.last()));
        f.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(f.readAll());
        f.close();
        // Removing the log after reading keeps it from being taken for the log of a later preview
        // in the same test, which may write none.
        QFile::remove(path("log/" + logs.last()));
        return text.split("\r\n", Qt::SkipEmptyParts);
    }
};

TEST_F(PreviewTest, FolderRefusals) {
    makePage();
    file("afile", "x");
    const struct {
        QString folder;
        const char* box;
    } cases[] = {{"", "保存隔页位置为空!"}, {path("absent"), "保存隔页位置不存在!"}, {path("afile"), "保存隔页位置不存在!"}};
    for (const auto& c : cases) {
        rec->boxes.clear();
        // An empty list means that no log was written: the folder was refused before any work. A
        // plain file is refused with the same words as a missing path.
        EXPECT_TRUE(preview(c.folder).isEmpty());
        EXPECT_EQ(rec->boxes, QStringList{QString("警告|") + c.box});
        // The log folder is created even for a refused preview.
        EXPECT_TRUE(QFileInfo(path("log")).isDir());
    }
}

TEST_F(PreviewTest, TheFirstPictureInListingOrderIsPreviewed) {
    makePage();
    QDir().mkdir(path("runtime"));
    file("p/a.txt", "x");
    picture("p/b.JPG");
    const QString c = picture("p/c.jpg", QSize(30, 20));
    picture("p/d.jpg");
    const QString root = path("p");
    // The log gives the path taken: a.txt is passed, b.JPG is passed because the ending is
    // compared with its case, c.jpg is used, and d.jpg does not appear because the search stops at
    // the first success.
    EXPECT_EQ(preview(root), (QStringList{"[要处理的文件路径为]" + root, "[正在处理的文件为]" + root + "/a.txt",
                                          "[正在处理的文件为]" + root + "/b.JPG", "[正在处理的文件为]" + c,
                                          "[正在处理的jpg文件为]" + c, "[打开文件成功]" + path("runtime/c.jpg"),
                                          "[处理成功]"}));
    EXPECT_EQ(rec->opened, QStringList{path("runtime/c.jpg")});
    // The grid picture is larger than its source by 9 pixels each way: 30x20 becomes 39x29.
    EXPECT_EQ(QImage(path("runtime/c.jpg")).size(), QSize(39, 29));
    EXPECT_TRUE(rec->boxes.isEmpty());
}

TEST_F(PreviewTest, AnUnreadablePictureIsPassedAndAMissingRuntimeFails) {
    makePage();
    file("p/0001.jpg", "broken");
    const QString good = picture("p/0002.jpg");
    QStringList log = preview(path("p"));
    // One line for the folder, three for each picture (file, jpg file, error) and one for the
    // outcome: 1 + 2 * 3 + 1 = 8. The error lines are therefore at 3 and 6.
    ASSERT_EQ(log.size(), 8);
    EXPECT_TRUE(log[3].startsWith("文件0001.jpg：报错，错误内容为")) << log[3].toStdString();
    // The right side repeats the line's own tail, so this pins the beginning and leaves the error
    // text open.
    EXPECT_EQ(log[6], "文件0002.jpg：报错，错误内容为" + log[6].mid(QString("文件0002.jpg：报错，错误内容为").size()));
    EXPECT_EQ(log.last(), "[处理失败]");  // no "runtime" folder
    // Pictures were found but none could be previewed, which goes to the log alone; the box is
    // kept for a folder without any picture.
    EXPECT_TRUE(rec->boxes.isEmpty());
    EXPECT_TRUE(rec->opened.isEmpty());
    QDir().mkdir(path("runtime"));
    // The same folder again, now with "runtime" in place: the broken picture is passed over and
    // the second one is opened.
    log = preview(path("p"));
    EXPECT_EQ(log.last(), "[处理成功]");
    EXPECT_EQ(rec->opened, QStringList{path("runtime/0002.jpg")});
}

// The separator finder's tree: a picture folder holding only one sub-folder
// per PDF. Folders without files are passed over.
TEST_F(PreviewTest, ASeparatorFinderTreeIsPreviewed) {
    makePage();
    QDir().mkdir(path("runtime"));
    const QString first = picture("pics/审计报告/0001.jpg");
    picture("pics/银行/0002.jpg");
    QDir().mkpath(path("pics/空"));
    const QStringList log = preview(path("pics"));
    EXPECT_EQ(log.last(), "[处理成功]");
    EXPECT_EQ(rec->opened, QStringList{path("runtime/0001.jpg")});
    EXPECT_TRUE(log.contains("[正在处理的jpg文件为]" + first));

    rec->opened.clear();
    // The folder does hold a file, but no picture, and its sub-folder is empty. This is the case
    // that brings up the box.
    file("results/0001.json", "{}");
    QDir().mkpath(path("results/sub"));
    const QStringList none = preview(path("results"));
    EXPECT_EQ(none.last(), "[处理失败]");
    // The boxes were not cleared after the first preview, so a single entry also shows that the
    // first one raised none.
    EXPECT_EQ(rec->boxes, QStringList{"警告|保存隔页位置中没有隔页!"});
    EXPECT_TRUE(rec->opened.isEmpty());
}

// A stop lets the pictures in work finish and save, skips the others, and
// no worker outlives the page.
TEST_F(PageTest, StopsAndThePagesEnd) {
    // Three ways to end a run: 0 calls end_thread, 1 sends token_signal on a page with a main
    // window, 2 destroys the page. Each has to leave four calls and four result files out of eight
    // pictures.
    for (int road = 0; road < 3; ++road) {
        SCOPED_TRACE(road);
        QTemporaryDir tree;
        makePage(road == 1);
        clickOverEightSlowPictures(tree.path());
        QPointer<TextHarvest::NowThread> worker = page->thread1;
        ASSERT_TRUE(worker);
        if (road == 2) {
            // The page goes while four pictures are in work.
            rec.reset();
            ownedPage.reset();
            page = nullptr;
            // Checked without processing events first: the page's destructor itself has to wait
            // for the worker and delete it, not leave that to a later event.
            EXPECT_FALSE(worker);
        } else {
            if (road == 0)
                page->end_thread();
            else
                emit page->token_signal();
            while (!worker->wait(10))
                QCoreApplication::processEvents();
            drainEvents();
            EXPECT_EQ(rec->named("signal1").last(), "\n发生错误");
            rec.reset();
            // A page made with a main window is released through that window, the other one
            // through ownedPage.
            if (road == 1)
                main.reset();
            else
                ownedPage.reset();
            page = nullptr;
        }
        EXPECT_EQ(scripted::calls().size(), 4u);
        // As many results as calls: what was already sent is also saved, so no recognition is paid
        // for and then lost.
        EXPECT_EQ(QDir(tree.path()).entryList({"*.json"}).size(), 4);
        scripted::clear();
    }
}

// A stop while a replaced run still works stops that run too: the stop
// stops what recognises, not only the newest worker waiting behind it.
TEST_F(PageTest, AStopAfterARestartStopsTheOldRunToo) {
    for (bool byToken : {false, true}) {
        SCOPED_TRACE(byToken);
        QTemporaryDir tree;
        makePage(true);
        clickOverEightSlowPictures(tree.path());
        QPointer<TextHarvest::NowThread> first = page->thread1;
        ASSERT_TRUE(first);
        // The second worker is now the page's current one, but it waits behind the first, which
        // still has four pictures in work.
        page->true_run();
        QPointer<TextHarvest::NowThread> second = page->thread1;
        if (byToken)
            emit page->token_signal();
        else
            page->end_thread();
        while (!second->wait(10))
            QCoreApplication::processEvents();
        drainEvents();
        EXPECT_FALSE(first);
        // Four calls in total: the first run did not go on to its other four pictures, and the
        // second sent none after it.
        EXPECT_EQ(scripted::calls().size(), 4u);
        EXPECT_EQ(QDir(tree.path()).entryList({"*.json"}).size(), 4);
        rec.reset();
        main.reset();
        page = nullptr;
        scripted::clear();
    }
}

// A viewer that does not open the grid picture: the view tells the user
// where the picture lies, so it can be opened by hand.
TEST_F(PreviewTest, APreviewThatDoesNotOpenIsToldWithItsPath) {
    makePage();
    QDir().mkdir(path("runtime"));
    picture("p/0001.jpg");
    const QString shown = QDir::toNativeSeparators(path("runtime/0001.jpg"));
    for (bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        page->QtextEdit->clear();
        // Replaces the recorder's callback to choose the outcome, but keeps noting the path, so
        // both rounds can be checked for the same picture.
        page->openDocument = [&](const QString& p) {
            rec->opened << p;
            return opens;
        };
        page->setFilePath(path("p"));
        page->browsebtn->click();
        while (!page->picthread->wait(10))
            QCoreApplication::processEvents();
        drainEvents();
        EXPECT_EQ(rec->opened.last(), path("runtime/0001.jpg"));
        // Success leaves the view empty. On failure the message gives the path with the system's
        // own separators, while openDocument receives it with forward slashes.
        EXPECT_EQ(page->QtextEdit->toPlainText(), opens ? QString() : "无法打开预览图片，请手动打开：" + shown + "\n");
    }
}

// A cloud error names the picture it came for, in the view and in the run
// log, so one bad file among many can be found.
TEST_F(PageTest, ACloudErrorNamesItsPicture) {
    // The shown text begins after "code:" and ends before "requestId:". The space before
    // "requestId:" stays, hence the trailing one in the first case; without a request id the text
    // runs to the end.
    const struct {
        const char* reply;
        const char* shown;  // the error code text
    } cases[] = {
        {"[TencentCloudSDKException] code:FailedOperation.ImageDecodeFailed message:图片解码失败 requestId:r9",
         "FailedOperation.ImageDecodeFailed message:图片解码失败 "},
        {"[TencentCloudSDKException] code:AuthFailure message:签名错误", "AuthFailure message:签名错误"},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        makePage();
        host->answerAlways(Op::GetFunNum, HostAnswer::fromNumber(5));
        // A folder of its own for each case, e1 and e2, so the cases share no pictures or results.
        const QString folder = QStringLiteral("e%1").arg(++k);
        const QString bad = picture(folder + "/0001.jpg");
        scripted::setReply("*", QString::fromUtf8(c.reply));
        page->setFilePath(path(folder));
        startAndFinish();
        const QString line = "文件" + bad + ", 错误码:" + QString::fromUtf8(c.shown);
        // The view has an empty line between the error and "发生错误"; the log below has them on
        // consecutive lines.
        EXPECT_TRUE(page->QtextEdit->toPlainText().contains(line + "\n\n发生错误")) << page->QtextEdit->toPlainText().toStdString();
        QFile log(page->thread1->loggin_name);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(line + "\r\n发生错误\r\n"));
        rec.reset();
        ownedPage.reset();
        page = nullptr;
        scripted::clear();
    }
}

// A run whose count ran out before every picture had its turn says in the
// view how many pictures are left without a result.
TEST_F(PageTest, ARunWhoseCountRanOutSaysHowManyAreLeft) {
    const struct {
        int64_t count;
        int pictures;
        const char* left;  // nullptr: none left
    } cases[] = {{2, 5, "OCR可用数量不足，3张图片未识别\n"}, {1, 2, "OCR可用数量不足，1张图片未识别\n"}, {3, 3, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        QTemporaryDir tree;
        makePage();
        host->answerAlways(Op::GetFunNum, HostAnswer::fromNumber(c.count));
        // The host counts down once for each picture: a count of 2 gives 1, then 0. With five
        // pictures the run stops after two, and 5 - 2 = 3 are reported as left.
        for (int64_t n = c.count - 1; n >= 0; --n)
            host->answer(Op::EachFunctionNum, HostAnswer::fromNumber(n));
        scripted::setReply("*", kReply);
        for (int i = 1; i <= c.pictures; ++i) {
            QImage img(8, 8, QImage::Format_RGB32);
            img.fill(Qt::white);
            img.save(QDir(tree.path()).filePath(QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0'))), "JPG");
        }
        page->setFilePath(tree.path());
        startAndFinish();
        const QString view = page->QtextEdit->toPlainText();
        // With three pictures and a count of 3 the count also reaches 0, but nothing is left over,
        // so the closing text must follow the start line directly.
        if (c.left)
            EXPECT_TRUE(view.endsWith(QString::fromUtf8(c.left) + "运行结束，请检查文件")) << view.toStdString();
        else
            EXPECT_TRUE(view.endsWith("开始OCR图片\n运行结束，请检查文件")) << view.toStdString();
        EXPECT_FALSE(view.contains("未识别") && !c.left);
        rec.reset();
        ownedPage.reset();
        page = nullptr;
        scripted::clear();
    }
}
