// The separator stage through its page's own widgets, with the real
// separator finder: the pictures against the truth file, sources untouched,
// and a run killed half-way and started again.
#include "chainrig.h"

#include "DividerHuntPic.h"
#include "functionobject.h"
#include "localhost.h"
#include "runThread.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace e2e;

namespace {

class Entry : public QWidget, public plinth::FunctionObject {};

class SeparatorStage : public ChainTest {
protected:
    void SetUp() override {
        ChainTest::SetUp();
        useSettings(true);
        host = std::make_shared<plinth::LocalHost>();
        entry = std::make_unique<Entry>();
        entry->setHostServices(host);
        page = std::make_unique<DividerHunt::DividerHuntPic>(nullptr, host->issueToken(), entry.get());
    }
    void TearDown() override {
        page.reset();
        entry.reset();
        ChainTest::TearDown();
    }

    // Types the folders as a user does and presses start; with wait, until
    // the run has ended.
    void start(const QString& processes, bool wait = true) {
        page->OldPdfPathEdit->setText(src);
        page->savaOnePdfEdit->setText(pics);
        page->processNumberEdit->setText(processes);
        page->StartDividerHuntBtn->click();
        if (wait) {
            ASSERT_TRUE(waitUntil([&] { return ended(); })) << "the run did not end";
        }
    }

    bool ended() const {
        return page->thread1 && page->thread1->isFinished() && page->StartDividerHuntBtn->isEnabled();
    }

    std::shared_ptr<plinth::LocalHost> host;
    std::unique_ptr<Entry> entry;
    std::unique_ptr<DividerHunt::DividerHuntPic> page;
};

// "scan_000/0004.jpg" for every separator of the truth file.
QStringList expectedPictures() {
    QStringList out;
    for (const auto& pdf : corpus().pdfs)
        for (const auto& s : pdf.separators)
            out << chaincheck::stemOf(pdf.path) + "/" + chaincheck::pictureName(s.page);
    out.sort();
    return out;
}

QStringList picturesIn(const QString& folder) {
    QStringList out = chaincheck::treeSums(folder).keys();
    out.sort();
    return out;
}

QStringList sumLines(const chaincheck::TreeSums& sums) {
    QStringList out;
    for (auto it = sums.begin(); it != sums.end(); ++it)
        out << it.key() + " " + QString::fromLatin1(it.value().left(12));
    return out;
}
QStringList sumLines(const QString& folder) { return sumLines(chaincheck::treeSums(folder)); }

}  // namespace

TEST_F(SeparatorStage, OnePicturePerSeparatorNamedByPageInOneFolderPerPdf) {
    const auto before = chaincheck::treeSums(src);
    start("3");
    EXPECT_EQ(picturesIn(pics), expectedPictures());
    for (const QString& rel : picturesIn(pics)) {
        const QImage picture(QDir(pics).filePath(rel));
        EXPECT_EQ(picture.size(), QSize(893, 1263)) << rel.toStdString();
    }
    EXPECT_EQ(chaincheck::treeSums(src), before) << "the sources were touched";
    EXPECT_TRUE(page->plainTextEdit->toPlainText().contains(u("结束时间")));
    EXPECT_TRUE(boxes->shown.isEmpty()) << boxes->shown.join("\n").toStdString();
}

TEST_F(SeparatorStage, RunKilledHalfWayAndStartedAgainGivesTheSamePictures) {
    // A clean run first, for the pictures to compare with.
    start("1");
    const auto clean = chaincheck::treeSums(pics);
    ASSERT_EQ(clean.keys(), expectedPictures());
    QDir(pics).removeRecursively();
    QDir().mkpath(pics);

    // One worker, stopped as soon as its first picture lies there: the stop
    // kills the program and its workers.
    start("1", false);
    ASSERT_TRUE(waitUntil([&] { return !chaincheck::treeSums(pics).isEmpty(); }, 60000));
    page->endBtn->click();  // the stop question is answered Yes
    ASSERT_TRUE(waitUntil([&] { return ended(); })) << "the stop did not end the run";
    const int left = int(picturesIn(pics).size());
    EXPECT_LT(left, clean.size()) << "the run ended before the stop came";

    start("1");
    EXPECT_EQ(sumLines(pics), sumLines(clean)) << "pictures differ from the clean run's, or are doubled\n"
                                               << boxes->shown.join("\n") << page->plainTextEdit->toPlainText();
}
