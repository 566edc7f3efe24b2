// The index table page's workers against the GUI thread: a double click
// starts one run, a new build may start while the last one still sends its
// record, and a page that goes away waits for its runs. Run under
// ThreadSanitizer too (FOLVANE_TSAN).
#include "pagekit.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <functional>

using namespace pagekit;
using IndexSheet::OcrTable;
using IndexSheet::RunThread;
using Op = plinth::ScriptedHost::Op;

namespace {

const std::vector<OcrRow> kRows = {
    {QString("a"), QString("1 x"), QString("0001"), QString("0.9"), QString("0.9")},
    {QString("a"), QString("2 y"), QString("0002"), QString("0.9"), QString("0.9")},
};

class Threads : public PageTest {
public:
    OcrTable& ready() {
        makeOcrTable(kRows);
        OcrTable& p = page();
        p.tablePathEdit->setText(folder("out"));
        return p;
    }
    // Delivers queued work until the condition holds; false after 30 s.
    bool waitFor(const std::function<bool()>& done) {
        QDeadlineTimer deadline(30000);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
};

void mouse(QWidget* w, QEvent::Type type) {
    const QPoint at = w->rect().center();
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST_F(Threads, ADoubleClickStartsOneRun) {
    OcrTable& p = ready();
    mouse(p.SaveBtn, QEvent::MouseButtonPress);
    mouse(p.SaveBtn, QEvent::MouseButtonRelease);
    mouse(p.SaveBtn, QEvent::MouseButtonDblClick);
    mouse(p.SaveBtn, QEvent::MouseButtonRelease);
    EXPECT_EQ(host_->callCount(Op::CheckToken), 1);
    EXPECT_FALSE(p.SaveBtn->isEnabled());
    EXPECT_FALSE(p.improveBtn->isEnabled());
    finishRuns();
    EXPECT_EQ(records().size(), 1u);
    EXPECT_TRUE(p.SaveBtn->isEnabled());
    EXPECT_TRUE(p.improveBtn->isEnabled());
}

TEST_F(Threads, ABuildMayStartWhileTheLastOneSendsItsRecord) {
    OcrTable& p = ready();
    host_->answer(Op::FunctionLog, plinth::HostAnswer(), 1500);
    p.SaveBtn->click();
    QPointer<RunThread> first = p.thread1;
    // The buttons come back before the record is sent.
    ASSERT_TRUE(waitFor([&] { return host_->callCount(Op::FunctionLog) == 1 && p.SaveBtn->isEnabled(); }));
    p.SaveBtn->click();
    ASSERT_FALSE(first.isNull());
    EXPECT_NE(p.thread1, first.data());
    // The replaced worker lives until its thread ends, then goes.
    ASSERT_TRUE(waitFor([&] { return first.isNull(); }));
    finishRuns();
    const auto sent = records();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].success, 1);
    EXPECT_EQ(sent[1].success, 1);
    EXPECT_TRUE(p.SaveBtn->isEnabled());
}

TEST_F(Threads, APageThatGoesAwayWaitsForItsRuns) {
    OcrTable& p = ready();
    host_->answer(Op::FunctionLog, plinth::HostAnswer(), 1000);
    host_->answer(Op::FunctionLog, plinth::HostAnswer(), 1000);
    p.SaveBtn->click();
    ASSERT_TRUE(waitFor([&] { return host_->callCount(Op::FunctionLog) == 1 && p.SaveBtn->isEnabled(); }));
    p.SaveBtn->click();  // two workers, one replaced, both running
    ASSERT_TRUE(waitFor([&] { return host_->callCount(Op::FunctionLog) == 2; }));
    delete page_;
    page_ = nullptr;
    EXPECT_EQ(host_->callCount(Op::FunctionLog), 2);
    EXPECT_EQ(host_->pending(Op::FunctionLog), 0);
}

}  // namespace
