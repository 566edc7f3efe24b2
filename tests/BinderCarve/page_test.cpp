// The volume splitting page: construction, the folder restore, the choosers,
// the display slots, and the start's own checks.
#include "pagefixture.h"

#include "prefstore.h"
#include "sqlitedb.h"

#include <QDateTime>
#include <QProcess>

using namespace pagetest;

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class SplitPdfPage : public PageTest {};

// After the page's name come five values: the output folder is the first and the move folder the
// fifth, the three between them stay empty.
void storeRow(const QString& out, const QString& moved) {
    prefstore::InsertDb({QStringLiteral("splitPdf"), out, QString(), QString(), QString(), moved});
}

// Flattens the stored row into texts that one comparison can check. The markers keep a null apart
// from an empty value, and a missing or doubled row apart from a real one.
QStringList storedRow() {
    const auto answer = prefstore::getOption(QStringLiteral("splitPdf"));
    // The answer is a variant; get_if yields null when it holds something other than rows.
    const auto* rows = std::get_if<std::vector<prefstore::OptionRow>>(&answer);
    if (!rows || rows->size() != 1)
        return {QStringLiteral("<no single row>")};
    QStringList values;
    for (const auto& v : rows->front().values)
        values << (v ? *v : QStringLiteral("<null>"));
    return values;
}

}  // namespace

TEST_F(SplitPdfPage, IsBuiltIdleWithItsTitleHiddenHintsAndReadOnlyLog) {
    makePage();
    EXPECT_EQ(page->windowTitle(), u("拆分文档功能"));
    EXPECT_EQ(page->parentWidget(), &main);
    EXPECT_EQ(page->communication, &main);
    EXPECT_EQ(page->token.get(), plinth::Token(QStringLiteral("tok-1")));
    EXPECT_TRUE(page->DividerHuntOldPath.isEmpty() && page->DividerHuntSavaPath.isEmpty() && page->TablePath.isEmpty());
    EXPECT_TRUE(page->PdfPathtip->isHidden());
    EXPECT_TRUE(page->MovePathTip->isHidden());
    EXPECT_TRUE(page->pdfPathEdit->isClearButtonEnabled());
    EXPECT_TRUE(page->movePathEdit->isClearButtonEnabled());
    EXPECT_TRUE(page->plainTextEdit->isReadOnly());
    // The worker is made by a start, so the pointer doubles as the sign that none has happened.
    EXPECT_EQ(page->thread1, nullptr);
    EXPECT_TRUE(idle());
    // The restore reads the store and never creates it.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("database/userOption.db"))));
}

TEST_F(SplitPdfPage, RestoresTheFoldersOnlyFromExactlyOneOptionRow) {
    struct Case {
        const char* what;
        int rows;  // -1: no store file
        const char* out;
        const char* moved;
    } cases[] = {
        {"no store", -1, "", ""},
        {"one row", 1, "D:\\卷 册/out ", "/srv/已处理"},
        {"two rows", 2, "", ""},
    };
    for (const Case& c : cases) {
        // Each case begins without a store; the row written by the case before would otherwise
        // still be found.
        QDir(path(QStringLiteral("database"))).removeRecursively();
        if (c.rows >= 1)
            storeRow(u("D:\\卷 册/out "), u("/srv/已处理"));
        if (c.rows == 2) {
            // The second row carries the same page name, so the lookup finds two. The page then
            // fills neither field instead of picking one of them.
            sqlitedb::Connection db(prefstore::storePath(), sqlitedb::Connection::Mode::OpenOnly);
            db.run(QStringLiteral("insert into Useroption(name, value1) values('splitPdf', 'x')"));
        }
        makePage();
        // The one-row case ends in a space and mixes both kinds of slash, so trimming or rewriting
        // the path would show here.
        EXPECT_EQ(page->pdfPathEdit->text(), u(c.out)) << c.what;
        EXPECT_EQ(page->movePathEdit->text(), u(c.moved)) << c.what;
        EXPECT_TRUE(page->plainTextEdit->toPlainText().isEmpty()) << c.what;
        page.reset();
    }
}

TEST_F(SplitPdfPage, AStoreThatCannotBeReadIsShownAndThePageStillBuilt) {
    QDir().mkpath(QStringLiteral("database"));
    // The text repeats to 3,300 bytes, well past the 100-byte header of an SQLite file, so the
    // store is rejected for its content and not for being empty.
    writeFile(prefstore::storePath(), QByteArray("not a database at all, just bytes").repeated(100));
    makePage();
    EXPECT_TRUE(page->pdfPathEdit->text().isEmpty());
    // Only the beginning is compared; the reason that follows it is left open.
    EXPECT_TRUE(page->plainTextEdit->toPlainText().startsWith(u("读取保存的文件夹失败：")))
        << page->plainTextEdit->toPlainText().toStdString();
}

TEST_F(SplitPdfPage, EachBrowseButtonFillsItsOwnFieldAndACancelChangesNothing) {
    makePage();
    page->pdfPathEdit->setText(QStringLiteral("old-out"));
    page->movePathEdit->setText(QStringLiteral("old-move"));
    chosen.clear();  // cancelled
    page->btn1->click();
    page->movePathBtn->click();
    EXPECT_EQ(page->pdfPathEdit->text(), QStringLiteral("old-out"));
    EXPECT_EQ(page->movePathEdit->text(), QStringLiteral("old-move"));
    // Each chooser call is recorded as title and start folder. Both begin at "./" although the
    // fields already hold text.
    EXPECT_EQ(chooserCalls, (QStringList{u("浏览|./"), u("浏览|./")}));

    chosen = u("/data/卷");
    page->btn1->click();
    EXPECT_EQ(page->pdfPathEdit->text(), u("/data/卷"));
    EXPECT_EQ(page->movePathEdit->text(), QStringLiteral("old-move"));
    chosen = u("/data/已处理");
    page->movePathBtn->click();
    EXPECT_EQ(page->movePathEdit->text(), u("/data/已处理"));
    EXPECT_EQ(page->pdfPathEdit->text(), u("/data/卷"));
}

TEST_F(SplitPdfPage, ShowTextAddsNoLineBreakAndTheFrameFollowsTheExactStateWord) {
    makePage();
    // The checks come straight after each emit, so they rely on the slots running inside it; a
    // queued connection would fail them.
    emit page->textSignal(QStringLiteral("表的位置不存在"));
    emit page->textSignal(QStringLiteral("next\n"));
    EXPECT_EQ(page->plainTextEdit->toPlainText(), u("表的位置不存在next\n"));

    const struct {
        // The match is exact: a capital letter, a trailing space or an empty word falls through to
        // black, just as an unknown word would.
        const char* word;
        const QString& sheet;
    } cases[] = {{"success", kGreen}, {"fail", kRed}, {"Success", kBlack}, {"fail ", kBlack}, {"", kBlack}};
    for (const auto& c : cases) {
        emit page->WidgetColorSignal(QString::fromUtf8(c.word));
        EXPECT_EQ(frame(), c.sheet) << c.word;
    }
    emit page->warningSignal(QStringLiteral("注意"));
    EXPECT_EQ(warnings, (QStringList{u("警告|注意")}));
}

TEST_F(SplitPdfPage, FinishThreadBeforeAnyStartOnlyUnlocksTheFields) {
    makePage();
    // Sets by hand the locks that a start puts on, because no run has happened here. The slot has
    // to cope with there being no worker.
    page->pdfPathEdit->setReadOnly(true);
    page->movePathEdit->setReadOnly(true);
    page->startBtn->setEnabled(false);
    emit page->endSignal();
    EXPECT_FALSE(page->pdfPathEdit->isReadOnly());
    EXPECT_FALSE(page->movePathEdit->isReadOnly());
    EXPECT_FALSE(page->startBtn->isEnabled());  // not its business
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(SplitPdfPage, CloseMainOnlyTellsTheConsoleWhetherAMainWindowIsThere) {
    for (const bool withMain : {true, false}) {
        makePage(withMain);
        // Capturing begins after the page is built, so that only the signal's own output is
        // compared.
        testing::internal::CaptureStdout();
        emit page->child_token_signal();
        const QString out = QString::fromUtf8(testing::internal::GetCapturedStdout().c_str());
        EXPECT_EQ(out, withMain ? u("这是关闭界面的信号\n") : u("程序单独执行\n"));
        page.reset();
    }
}

TEST_F(SplitPdfPage, AFailingTokenCheckWarnsAndLeavesThePageAsItWas) {
    struct Case {
        const char* what;
        bool withMain;
        const char* failure;
        const char* shown;
    } cases[] = {
        {"unreachable", true, "[WinError 10065] 套接字操作尝试一个无法连接的主机。", "与服务器连接超时!请确认网络是否通畅！"},
        {"other", true, "token service down", "token service down"},
        {"no main window", false, nullptr, "未找到插件入口，无法连接服务器"},
    };
    for (const Case& c : cases) {
        // Whether a main window exists is settled when the page is built, so each case needs a new
        // page.
        makePage(c.withMain);
        if (c.failure)
            host->fail(Op::CheckToken, u(c.failure));
        page->pdfPathEdit->setText(QStringLiteral("out-typed"));
        page->movePathEdit->setText(QString());
        // The earlier log text must survive: the log may be cleared only once the check has gone
        // through.
        page->plainTextEdit->setPlainText(QStringLiteral("earlier"));
        warnings.clear();
        start();
        EXPECT_EQ(warnings, QStringList{u("警告|") + u(c.shown)}) << c.what;
        EXPECT_TRUE(idle()) << c.what;
        EXPECT_EQ(page->plainTextEdit->toPlainText(), QStringLiteral("earlier")) << c.what;
        EXPECT_EQ(page->thread1, nullptr) << c.what;
        EXPECT_TRUE(seen.isEmpty()) << c.what;
        // The option row is stored before the check, empty values included.
        EXPECT_EQ(storedRow(), (QStringList{"out-typed", "", "", "", "", "<null>", "<null>"})) << c.what;
        page.reset();
    }
}

TEST_F(SplitPdfPage, FolderChecksRefuseWithTheFirstFailingRowsHint) {
    struct Case {
        const char* what;
        const char* out;  // "@": an existing folder
        const char* moved;
        bool pdfTip;
        const char* hint;
    } cases[] = {
        {"both empty", "", "", true, "请输入拆分之后PDF文件的保存位置！"},
        {"output missing", "nowhere", "", true, "文件位置不存在，请确认后重新输入！"},
        {"move empty", "@", "", false, "请输入拆分成功PDF文件的移动位置！"},
        {"move missing", "@", "nowhere", false, "文件位置不存在，请确认后重新输入！"},
    };
    // One page serves all four cases, so the step from the second to the third also shows that the
    // output hint disappears when the move hint appears.
    makePage();
    for (const Case& c : cases) {
        // "@" becomes the path of a folder made for the test; any other text goes into the field
        // as it is.
        const auto field = [this](const char* v) { return QString::fromUtf8(v) == "@" ? mkdir("ok") : QString::fromUtf8(v); };
        page->pdfPathEdit->setText(field(c.out));
        page->movePathEdit->setText(field(c.moved));
        // Turns the frame green first, so the red seen after the start comes from this refusal and
        // not from the one before.
        emit page->WidgetColorSignal(QStringLiteral("success"));
        start();
        QLabel* shown = c.pdfTip ? page->PdfPathtip : page->MovePathTip;
        QLabel* other = c.pdfTip ? page->MovePathTip : page->PdfPathtip;
        EXPECT_EQ(shown->text(), u(c.hint)) << c.what;
        EXPECT_TRUE(shown->isVisibleTo(page.get())) << c.what;
        EXPECT_FALSE(other->isVisibleTo(page.get())) << c.what;  // an earlier refusal's hint is hidden again
        EXPECT_EQ(frame(), kRed) << c.what;
        EXPECT_TRUE(page->plainTextEdit->toPlainText().isEmpty()) << c.what;
        EXPECT_TRUE(idle()) << c.what;
        EXPECT_EQ(page->thread1, nullptr) << c.what;
        // A refusal sends this single signal: the worker, which would send more, has not been
        // made.
        EXPECT_EQ(seen, QStringList{QStringLiteral("color:fail")}) << c.what;
        EXPECT_TRUE(splitCalls.empty());
    }
    // The values of the last case are stored although it was refused. Four starts left a single
    // row, so storing replaces the old row instead of adding one.
    EXPECT_EQ(storedRow(), (QStringList{page->pdfPathEdit->text(), "", "", "", "nowhere", "<null>", "<null>"}));
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_TRUE(logFiles().isEmpty());
}

TEST_F(SplitPdfPage, AStartedRunLocksThePageAndHandsTheWorkerItsInputs) {
    makePage();
    validRun();
    page->checkBox->setChecked(true);
    // The page's own check gets the same false answer and still starts the worker; it is the
    // worker's check that turns the run down.
    host->answerAlways(Op::CheckToken, plinth::HostAnswer::fromBool(false));  // the run refuses it
    // Clicked without handling events afterwards. The worker may already be done, but its signals
    // wait in the queue until finish(), which leaves the locked page to be examined.
    page->startBtn->click();
    // Running look, before the run's signals have been delivered.
    EXPECT_FALSE(page->startBtn->isEnabled());
    EXPECT_EQ(page->startBtn->text(), u("正在执行"));
    EXPECT_TRUE(page->pdfPathEdit->isReadOnly() && page->movePathEdit->isReadOnly());
    EXPECT_EQ(page->plainTextEdit->toPlainText(), u("即将开始处理文档\n"));
    ASSERT_NE(page->thread1, nullptr);
    BinderCarve::runThread* w = page->thread1;
    // The worker's fields are read only after its thread has ended, so nothing writes to them
    // meanwhile. The wait does not deliver the queued signals.
    w->waitEnded();
    EXPECT_EQ(w->communication, page.get());
    EXPECT_EQ(w->entry, static_cast<plinth::FunctionObject*>(&entry));
    EXPECT_EQ(w->token, plinth::Token(QStringLiteral("tok-1")));
    EXPECT_EQ(w->oldPath, relayOld);
    EXPECT_EQ(w->savePath, path("out"));
    EXPECT_EQ(w->filePath, relayTable);
    EXPECT_EQ(w->MovePath, path("moved"));
    // The ticked box reaches the worker as the number 1.
    EXPECT_EQ(w->num, 1);
    EXPECT_EQ(w->startTime, page->startTime);
    // Parsing the text back pins its format, since the time itself differs from run to run.
    EXPECT_EQ(QDateTime::fromString(page->startTime, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid(), true);
    EXPECT_FALSE(w->run_code.truthy());
    finish();
    // The first line comes from the start, the second from the worker, appended when its signals
    // are delivered.
    EXPECT_EQ(page->plainTextEdit->toPlainText(), u("即将开始处理文档\n请登录后使用!\n"));
    EXPECT_TRUE(idle());
    EXPECT_EQ(frame(), kRed);
    // Both checks carried the page's token; a refused run sends no record.
    ASSERT_EQ(host->callCount(Op::CheckToken), 2);
    for (const auto& call : host->calls(Op::CheckToken))
        EXPECT_EQ(call.token, plinth::Token(QStringLiteral("tok-1")));
    EXPECT_EQ(host->callCount(Op::FunctionLog), 0);
    EXPECT_TRUE(logFiles().isEmpty());
}

TEST_F(SplitPdfPage, ANewStartReplacesTheWorkerOfTheLastRun) {
    makePage();
    validRun();
    host->answerAlways(Op::CheckToken, plinth::HostAnswer::fromBool(false));
    start();
    // A QPointer turns null when its object is deleted, so it can be asked about the old worker
    // without touching freed memory.
    QPointer<BinderCarve::runThread> first = page->thread1;
    start();
    EXPECT_NE(page->thread1, first.data());
    // Objects given to deleteLater go only when this event is delivered, and one round may not be
    // enough. The loop ends as soon as the worker is gone and gives up after five rounds.
    for (int i = 0; i < 5 && first; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());  // deleted once its thread had ended
    EXPECT_TRUE(idle());
}

TEST_F(SplitPdfPage, TheStandaloneProgramShowsThePageAndQuits) {
    QProcess p;
    // Merging the channels puts error output into the text shown when the exit code is wrong.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(FOLVANE_BIN_DIR "/BinderCarveStandalone"), {QStringLiteral("--quit-after"), QStringLiteral("200")});
    // Stops here if the program has not quit within a minute, as the exit status and code mean
    // nothing before that.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
}
