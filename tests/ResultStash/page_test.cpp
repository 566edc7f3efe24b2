// The page itself: construction, the slots that show a load's reports, and
// the ways through a start.
#include "stashfixture.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace stashtest;
using Kind = ResultStash::BoxRequest::Kind;

TEST(Page, StandsAloneWithItsOwnSheetTitleAndSignalOrder) {
    // Plain TESTs have no fixture, and a widget cannot be built without a QApplication.
    ensureApp();
    ResultStash::ResultStash page;
    EXPECT_EQ(page.parent(), nullptr);
    EXPECT_EQ(page.communication, nullptr);
    EXPECT_EQ(page.grandParent, nullptr);
    EXPECT_EQ(page.token.get(), plinth::Token(QString()));
    EXPECT_TRUE(page.OcrPath.isEmpty());
    EXPECT_EQ(page.OCRStatus, 0);
    EXPECT_EQ(page.run_code, 1);
    EXPECT_EQ(page.windowTitle(), u("OCR结束功能界面"));
    EXPECT_TRUE(page.QtextEdit->isReadOnly());
    EXPECT_TRUE(page.Finishlabel->isHidden());
    // The start button's three rules of the main window's sheet, laid out as there.
    const QString gradient = "    background-color: qlineargradient(x1:0, y1:0.5, x2:1, y2:0.5, stop:0 %1, stop: 1 %2);\n";
    // Each rule fills %1 and %2 of the gradient with its own pair of colours. The comparison is
    // exact, so even a changed space or blank line in the page's sheet fails it.
    const QString sheet = "\n    QPushButton#btn2 {\n    height: 50px;\n" + gradient.arg("#47a7ed", "#a967b2") +
                          "    color: white;\n    border-radius: 25px;\n    font-size: 20px;\n    font-weight:bold;\n\n}\n"
                          "\nQPushButton#btn2:hover {\n" +
                          gradient.arg("#459ee0", "#995da1") + "}\n\nQPushButton#btn2:pressed {\n" +
                          gradient.arg("#4093d1", "#87538e") + "}\n";
    EXPECT_EQ(page.styleSheet(), sheet);

    QStringList signalNames;
    const QMetaObject* mo = page.metaObject();
    // Starting at methodOffset() leaves out what QWidget and its bases declare. Qt lists signals
    // in the order of their declaration, so reordering them in the class changes this list.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
        if (mo->method(i).methodType() == QMetaMethod::Signal)
            signalNames << mo->method(i).name();
    EXPECT_EQ(signalNames, QStringList({"Warn_Signal", "Qwarn_Signal", "ProcessBar_signal", "WidgetColorSignal",
                                        "OCRSignal", "QEditSignal", "ReloadbtnSignal"}));
}

TEST(Page, ProgressFrameAndStateSlots) {
    ensureApp();
    ResultStash::ResultStash page;
    // Values from 0 to 1 are shown as percent, cut and not rounded: 0.29 * 100 is just below 29 in
    // floating point and gives 28. 1.05 and -0.5 lie outside that range and leave the bar at 50.
    // From 1.1 on the load counts as complete, so 3 acts like 1.1.
    struct Bar {
        double num;
        int value;      // after a start value of 50
        bool complete;  // bar text hidden, label shown, frame green
    } bars[] = {{0, 0, false},   {0.29, 28, false}, {0.5, 50, false}, {1.0, 100, false},
                {1.05, 50, false}, {-0.5, 50, false}, {1.1, 100, true}, {3, 100, true}};
    for (const Bar& b : bars) {
        // Each value starts from the same state: bar at 50 with its text, label hidden, frame
        // black. Without this a completed value would hide what the next one does.
        page.ResultStashPBar->setValue(50);
        page.ResultStashPBar->setTextVisible(true);
        page.Finishlabel->hide();
        page.WidgetColorFun("");
        page.ChangeProcessBar(b.num);
        EXPECT_EQ(page.ResultStashPBar->value(), b.value) << b.num;
        EXPECT_EQ(page.ResultStashPBar->isTextVisible(), !b.complete) << b.num;
        EXPECT_EQ(page.Finishlabel->isHidden(), !b.complete) << b.num;
        EXPECT_EQ(page.widget_3->styleSheet(), b.complete ? kGreen : kBlack) << b.num;
    }

    // Just the exact words "success" and "fail" have their own colours; "reload", the empty text
    // and "Success" with a capital all give black.
    const std::pair<const char*, QString> frames[] = {
        {"success", kGreen}, {"fail", kRed}, {"reload", kBlack}, {"", kBlack}, {"Success", kBlack}};
    for (const auto& f : frames) {
        page.WidgetColorFun(u(f.first));
        EXPECT_EQ(page.widget_3->styleSheet(), f.second) << f.first;
    }

    // The status is a flag and not a counter: a repeated start word leaves it at 1, and a word
    // other than the start word, even an unknown one, sets it to 0.
    const std::pair<const char*, int> words[] = {{"开始", 1}, {"开始", 1}, {"完成", 0}, {"开始", 1}, {"其他", 0}};
    for (const auto& w : words) {
        emit page.OCRSignal(u(w.first));
        EXPECT_EQ(page.OCRStatus, w.second) << w.first;
    }

    // Texts are joined without a line break, so a message that should end its line must bring its
    // own newline.
    emit page.QEditSignal("a");
    emit page.QEditSignal("b");
    EXPECT_EQ(page.QtextEdit->toPlainText(), "ab");

    page.ResultStashPBar->setValue(40);
    emit page.ReloadbtnSignal();  // idle: nothing visible changes
    EXPECT_TRUE(page.btn2->isEnabled());
    EXPECT_EQ(page.btn2->text(), u("单步执行"));
    EXPECT_EQ(page.ResultStashPBar->value(), 40);
    EXPECT_EQ(page.QtextEdit->toPlainText(), "ab");

    // Collects the box request in place of a real modal box, which would block the test; it must
    // exist before the signal is emitted.
    Boxes boxes;
    emit page.Warn_Signal(u("警告"), u("参数不对，程序报错，请重新输入"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, Kind::Information);
    EXPECT_EQ(boxes.shown[0].parent, &page);
    EXPECT_EQ(boxes.shown[0].title, u("警告"));
    EXPECT_EQ(boxes.shown[0].text, u("参数不对，程序报错，请重新输入"));
}

namespace {
// Adds nothing to the fixture; the name groups the tests of the start button.
class Start : public PageFixture {};
}  // namespace

// Walks through each outcome of a click. The table also shows the order of the checks: a running
// recognition stops the start before the token is checked, and a failed or refused token stops it
// before the question and before the folder is refreshed.
TEST_F(Start, EachWayLeavesThePageAsItShould) {
    using Op = plinth::ScriptedHost::Op;
    enum Script { Running, SocketThrow, OtherThrow, Refused, No, Escape, Yes };
    struct Case {
        const char* name;
        Script script;
        bool asked;            // the question was shown
        const char* warning;   // the warning box's text, if one
        QString frameAfter;    // "" = unchanged
        const char* logAfter;  // nullptr = unchanged
        bool relayed;          // OcrPath refreshed through the main window
        bool worker;
        int runCode;
    } cases[] = {
        {"recognition running", Running, false, nullptr, kRed, "请等待OCR完成后再使用", false, false, 7},
        {"socket failure", SocketThrow, false, "与服务器连接超时!请确认网络是否通畅！", "", nullptr, false, false, 7},
        {"other failure", OtherThrow, false, "HTTP 502 网关错误", "", nullptr, false, false, 7},
        {"token refused", Refused, false, nullptr, kRed, "请登录后使用", false, false, 0},
        {"declined", No, true, nullptr, kBlack, nullptr, true, false, 0},
        {"closed with Escape", Escape, true, nullptr, kBlack, nullptr, true, false, 0},
        {"accepted", Yes, true, nullptr, kBlack, nullptr, true, true, 1},
    };
    // A colour the page does not use itself, so an untouched frame can be told from one reset to
    // black.
    const QString greyFrame = "border-width: 2px;border-style: solid;border-color: rgb(1,2,3);";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete page;
        page = new ResultStash::ResultStash(&main, plinth::Token(u("tok-1")), &entry);
        // These values differ from what a start sets, and the bar and label look as after a
        // complete load. A reset that is left out therefore shows up in the checks below.
        page->run_code = 7;
        page->OcrPath = "before";
        page->QtextEdit->setPlainText("old log");
        page->widget_3->setStyleSheet(greyFrame);
        page->ResultStashPBar->setValue(60);
        page->ResultStashPBar->setTextVisible(false);
        page->Finishlabel->show();
        // A fresh host starts with no calls and no scripted answers, so the counts below belong to
        // this case alone.
        host = std::make_shared<plinth::ScriptedHost>();
        entry.setHostServices(host);
        relays = 0;
        boxes.shown.clear();
        boxes.answers.clear();
        if (c.script == Running)
            emit page->OCRSignal(u("开始"));
        // A socket error is shown as a fixed message about the connection, while the other failure
        // below reaches the box with its own text.
        if (c.script == SocketThrow)
            host->fail(Op::CheckToken, u("[WinError 10065] 套接字操作尝试一个无法连接的主机。"));
        if (c.script == OtherThrow)
            host->fail(Op::CheckToken, u("HTTP 502 网关错误"));
        if (c.script == Refused)
            host->answer(Op::CheckToken, plinth::HostAnswer::fromBool(false));
        if (c.script == No)
            boxes.answers.push_back(QMessageBox::No);
        // Closing the box with Escape has to end exactly like No.
        if (c.script == Escape)
            boxes.answers.push_back(QMessageBox::Escape);
        // The log is empty here: no start of ours has run yet.

        page->btn2->click();
        // Taken before finish(), because the worker enables the button again when its load ends.
        const bool startedNow = page->thread1 && !page->btn2->isEnabled();
        finish();

        // One check per click, except while recognition runs, when the host is not asked at all.
        EXPECT_EQ(host->callCount(Op::CheckToken), c.script == Running ? 0 : 1);
        if (c.script != Running) {
            EXPECT_EQ(host->calls(Op::CheckToken)[0].token, plinth::Token(u("tok-1")));
        }
        EXPECT_EQ(boxes.count(Kind::Question), c.asked ? 1 : 0);
        if (c.asked) {
            const auto& q = boxes.shown.back();
            EXPECT_EQ(q.title, u("提示"));
            EXPECT_EQ(q.text, u("注意：检查通过后会清空历史OCR数据存入新OCR数据"));
            EXPECT_EQ(q.parent, page);
        }
        EXPECT_EQ(boxes.count(Kind::Warning), c.warning ? 1 : 0);
        if (c.warning) {
            EXPECT_EQ(boxes.shown[0].title, u("警告"));
            EXPECT_EQ(boxes.shown[0].text, u(c.warning));
        }
        // An empty frameAfter stands for the grey frame set above: the two failures that show a
        // warning box leave the frame alone.
        EXPECT_EQ(frame(), c.frameAfter.isEmpty() ? greyFrame : c.frameAfter);
        if (!c.worker) {
            // Where a message is expected it is the whole text of the log box, so it replaces "old
            // log" and is not added to it.
            EXPECT_EQ(logBox(), c.logAfter ? u(c.logAfter) : QString("old log"));
        }
        // The folder is refreshed from the main window whatever the answer to the question, so
        // declining changes OcrPath as well.
        EXPECT_EQ(page->OcrPath, c.relayed ? pictureFolder : QString("before"));
        EXPECT_EQ(relays, c.relayed ? 1 : 0);
        EXPECT_EQ(page->thread1 != nullptr, c.worker);
        EXPECT_EQ(page->run_code, c.runCode);
        // Every way: bar at 0 with its text, label hidden.
        if (!c.worker) {
            EXPECT_EQ(page->ResultStashPBar->value(), 0);
            EXPECT_TRUE(page->ResultStashPBar->isTextVisible());
            EXPECT_TRUE(page->Finishlabel->isHidden());
            EXPECT_TRUE(page->btn2->isEnabled());
            EXPECT_EQ(page->btn2->text(), u("单步执行"));
            // The start time is set only when a worker is made; a start that ends earlier leaves
            // it empty.
            EXPECT_TRUE(page->startTime.isEmpty());
        } else {
            EXPECT_TRUE(startedNow);  // the button stays disabled until the worker ends the load
            EXPECT_EQ(page->thread1->root_path, pictureFolder);
            // Page and worker must share one start time, since the usage record is checked against
            // the page's.
            EXPECT_EQ(page->thread1->loadStartTime, page->startTime);
            EXPECT_EQ(page->startTime.size(), 19);
        }
    }
}

// The parent is a plain widget that cannot relay the folder, so the path set by hand below must
// reach the worker unchanged.
TEST_F(Start, WithoutAMainWindowThePageKeepsItsFolder) {
    QWidget plain;
    delete page;
    page = new ResultStash::ResultStash(&plain, plinth::Token(u("tok-1")), &entry);
    page->OcrPath = pics();
    writeBytes(pics("a/0001.jpg"), "jpg");
    writeBytes(pics("a/0001.json"), resultJson({{"x", "90"}}));
    load();
    EXPECT_EQ(relays, 0);
    EXPECT_EQ(page->thread1->root_path, pics());
    EXPECT_EQ(rows().size(), 1u);
    // At the end of the body `plain` would delete its child itself and leave the fixture's pointer
    // dangling.
    delete page;  // before `plain`, its parent
    page = nullptr;
}

// With no entry there is no host to ask. The error must end in a warning box with some text, with
// no worker made and the button ready for another try.
TEST_F(Start, WithoutAnEntryTheTokenCheckFailsInItsBox) {
    delete page;
    page = new ResultStash::ResultStash(&main, plinth::Token(u("tok-1")));
    page->btn2->click();
    ASSERT_EQ(boxes.count(Kind::Warning), 1);
    EXPECT_FALSE(boxes.shown[0].text.isEmpty());
    EXPECT_EQ(page->thread1, nullptr);
    EXPECT_TRUE(page->btn2->isEnabled());
}

TEST_F(Start, TheRealQuestionTakesEscapeAsNo) {
    // Takes the hook out so that a real QMessageBox opens, which tests the default button and the
    // Escape key themselves.
    ResultStash::setBoxHook(nullptr);
    QString seen;
    // Queued before the click, because the click does not return until the box is closed. The
    // timer fires inside the box's own event loop and closes it from there.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        auto* mb = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(mb, nullptr);
        seen = mb->windowTitle() + "|" + mb->text();
        EXPECT_EQ(mb->defaultButton(), mb->button(QMessageBox::No));
        QTest::keyClick(box, Qt::Key_Escape);
    });
    page->btn2->click();
    // `seen` is filled inside the timer's function, so a match also proves that the box really
    // opened.
    EXPECT_EQ(seen, u("提示|注意：检查通过后会清空历史OCR数据存入新OCR数据"));
    // The same result as a scripted No: run code 0, no worker, and the folder refreshed all the
    // same.
    EXPECT_EQ(page->run_code, 0);
    EXPECT_EQ(page->thread1, nullptr);
    EXPECT_EQ(page->OcrPath, pictureFolder);
}
