// A split killed in the middle (the program's process ends at once) and the
// chain started again from the index table page, as a user must after a
// restart: the same volumes, none twice, every source moved once.
#include "chainrig.h"

#include "chaindrive.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <iostream>

using namespace e2e;

namespace {

QStringList volumesIn(const QString& folder) {
    QStringList l = QDir(folder).entryList({"*.pdf"}, QDir::Files);
    l.sort();
    return l;
}

}  // namespace

TEST_F(ChainTest, ASplitKilledHalfWayAndStartedAgainGivesTheSameVolumesOnce) {
    useSettings(true);
    QString workbook;
    {
        chaindrive::Chain chain(work_.path());
        ASSERT_GE(chain.cutSeparators(src, pics, "3"), 0);
        ASSERT_GE(chain.recognise("0", "3", "0", "0"), 0);
        ASSERT_GE(chain.loadResults(), 0);
        ASSERT_GE(chain.buildTable(path("table"), "1"), 0);
        workbook = chain.workbook();
    }
    QStringList expected;
    for (const auto& v : chaincheck::volumesAtLevel1(corpus()))
        expected << v.name + ".pdf";
    expected.sort();

    // The program splitting, killed once its first volume lies there.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FOLVANE_SETTINGS", path("folvane.ini"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(FOLVANE_BIN_DIR "/e2e_splitchild"), {work_.path(), src, workbook, out, moved});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return !volumesIn(out).isEmpty() || child.state() == QProcess::NotRunning; }, 120000));
    child.kill();
    child.waitForFinished();
    const QStringList left = volumesIn(out);
    std::cout << "[ killed   ] with " << left.size() << " of " << expected.size() << " volumes written" << std::endl;
    ASSERT_LT(left.size(), expected.size()) << "the split ended before the kill";

    // Started again: the workbook path lived only in the killed program, so
    // the index table page builds the workbook anew before the split.
    chaindrive::Chain chain(work_.path());
    ASSERT_GE(chain.buildTable(path("table"), "1"), 0);
    ASSERT_GE(chain.split(out, moved), 0);
    EXPECT_EQ(volumesIn(out), expected);
    for (const auto& v : chaincheck::volumesAtLevel1(corpus()))
        EXPECT_EQ(chaincheck::pageSources(QDir(out).filePath(v.name + ".pdf")), v.pages) << v.name;
    EXPECT_EQ(QDir(moved).entryList({"*.pdf"}, QDir::Files).size(), corpus().pdfs.size());
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).filter(".txt"), QStringList()) << "a run journal left";
}
