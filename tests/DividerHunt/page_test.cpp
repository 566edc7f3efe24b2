// The page itself: refusals of a start, the options it stores and restores,
// and what it shows.
#include "pagefixture.h"

#include "MainWinSignals.h"
#include "prefstore.h"
#include "runThread.h"

#include <QLabel>
#include <QMetaMethod>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <functional>

using DividerHunt::DividerHuntPic;

namespace {

// The stored "getGe" row's four values, "NULL" for none; "" without a row.
QString storedRow() {
    // The answer is a variant that need not hold rows. Anything but exactly one row gives "",
    // which cannot be confused with a row of four empty values, as that gives "|||".
    const auto answer = prefstore::getOption("getGe");
    const auto* rows = std::get_if<std::vector<prefstore::OptionRow>>(&answer);
    if (!rows || rows->size() != 1)
        return QString();
    QStringList cells;
    for (int i = 0; i < 4; ++i)
        cells << rows->front().values[i].value_or("NULL");
    return cells.join("|");
}

}  // namespace

// Every way a start is refused, with what the user sees and what is touched.
TEST_F(PageTest, Refusals) {
    // One refusal with everything it may show or touch. Comparing all of it for each case also
    // pins the order of the checks, since a later step must have left no trace.
    struct Case {
        const char* name;
        std::function<void(PageTest&)> setup;
        QString log;
        QStringList warnings;
        QString frame;
        // False for the double quotes, which leave the page in its running state; the other
        // refusals give the controls back.
        bool idle;
        bool recordTouched;
        bool programStarted;
        QString tip;  // "old:text" or "save:text"; "" when both stay hidden
        bool optionsStored;
    };
    // The names are captured by value because the returned function is called long after these
    // arguments are gone. An empty name is set as it stands, not through path(), so that the field
    // is really empty.
    const auto fields = [](const QString& o, const QString& n) {
        return [o, n](PageTest& t) {
            t.page().OldPdfPathEdit->setText(o.isEmpty() ? o : t.path(o));
            t.page().savaOnePdfEdit->setText(n.isEmpty() ? n : t.path(n));
        };
    };
    // The first check that fails decides the outcome: with quotes in both folders only the
    // source's tip appears. The test for blanks looks for " .pdf" anywhere in the name, so "b
    // .pdf.txt" is listed too, the top folder before its subfolders. A missing program is noticed
    // only after the run record was written. A plain file named "database" keeps the option store
    // from being created.
    const std::vector<Case> cases = {
        {"token refused", [](PageTest& t) { t.standardFolders(); t.host->answer(plinth::ScriptedHost::Op::CheckToken, plinth::HostAnswer::fromBool(false)); },
         "", {u8("警告|请您先登录！")}, "black", true, false, false, "", false},
        {"token check raises", [](PageTest& t) { t.standardFolders(); t.host->fail(plinth::ScriptedHost::Op::CheckToken, "down"); },
         "", {u8("警告|请确认网络是否正常！")}, "black", true, false, false, "", false},
        {"empty source", [&](PageTest& t) { t.mkdir("pics"); fields("", "pics")(t); },
         "", {}, "red", true, false, false, u8("old:原PDF文件路径为空！"), false},
        {"missing source", [&](PageTest& t) { t.mkdir("pics"); fields("nowhere", "pics")(t); },
         "", {}, "red", true, false, false, u8("old:原PDF文件路径不存在！"), false},
        {"empty picture folder", [&](PageTest& t) { t.mkdir("src"); fields("src", "")(t); },
         "", {}, "red", true, false, false, u8("save:保存图片隔页位置为空！"), false},
        {"missing picture folder", [&](PageTest& t) { t.mkdir("src"); fields("src", "nowhere")(t); },
         "", {}, "red", true, false, false, u8("save:保存图片隔页位置不存在！"), false},
        {"double quote in the source", [&](PageTest& t) { t.mkdir("s\"rc"); t.mkdir("pi\"cs"); fields("s\"rc", "pi\"cs")(t); },
         "", {}, "red", false, false, false, u8("old:源文件路径包含英文的双引号"), true},
        {"double quote in the picture folder", [&](PageTest& t) { t.mkdir("src"); t.mkdir("pi\"cs"); fields("src", "pi\"cs")(t); },
         "", {}, "red", false, false, false, u8("save:保存文件路径包含英文的双引号"), true},
        {"blank before .pdf", [](PageTest& t) { t.standardFolders(); t.touch("src/sub/a .pdf"); t.touch("src/b .pdf.txt"); },
         u8("pdf文件：b .pdf.txt 包含空格\npdf文件：a .pdf 包含空格\n"), {u8("警告|存在PDF文件包含空格，请修改后再次输入")},
         "red", true, false, false, "", true},
        {"process count 0", [](PageTest& t) { t.standardFolders(); t.page().processNumberEdit->setText("0"); },
         u8("请输入1-8的整数"), {u8("警告|请输入1-8的整数")}, "red", true, false, false, "", true},
        {"process count above the processors", [](PageTest& t) { t.standardFolders(); t.page().processNumberEdit->setText("9"); },
         u8("请输入1-8的整数"), {u8("警告|请输入1-8的整数")}, "red", true, false, false, "", true},
        {"empty count on one processor", [](PageTest& t) { t.processors = 1; t.standardFolders(); },
         u8("请输入1-1的整数"), {u8("警告|请输入1-1的整数")}, "red", true, false, false, "", true},
        {"no program file", [](PageTest& t) { t.standardFolders(); t.page().sheetsiftPath = t.path("none/sheetsift"); },
         u8("切分隔页的exe不存在\n"), {u8("警告|切分隔页的exe不存在")}, "red", true, true, false, "", true},
        {"option store cannot be written", [](PageTest& t) { t.standardFolders(); t.touch("database"); },
         "", {u8("警告|请确认网络是否正常！")}, "black", true, false, false, "", false},
        {"run record cannot be written", [](PageTest& t) { t.standardFolders(); t.mkdir("database/cut_Pdf_Db.db"); },
         "", {u8("警告|获取隔页信息插入失败！\n")}, "red", true, false, false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before the setup, which changes the page and the folders for this case
        // alone.
        fresh();
        c.setup(*this);
        // The last case puts a folder where the record's database file belongs, so there is no
        // record to read and that comparison is left out. It is looked up before the start, when
        // only the setup can have made it.
        const bool hadRecordFolder = QFileInfo(path("database/cut_Pdf_Db.db")).isDir();
        start();
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(boxes->warnings, c.warnings);
        EXPECT_EQ(frame(), c.frame);
        EXPECT_EQ(idle(), c.idle);
        if (!hadRecordFolder) {
            EXPECT_EQ(!runRecord().isEmpty(), c.recordTouched);
        }
        EXPECT_EQ(programStarted(), c.programStarted);
        // isHidden() tells whether the label itself was hidden, whatever the state of the window
        // around it, which isVisible() would not.
        const QString tip = !page().oldPathtip->isHidden() ? "old:" + page().oldPathtip->text()
                            : !page().savePathTip->isHidden() ? "save:" + page().savePathTip->text()
                                                              : QString();
        EXPECT_EQ(tip, c.tip);
        // The option row is written before the quote test and the worker.
        EXPECT_EQ(!storedRow().isEmpty(), c.optionsStored);
    }
}

TEST_F(PageTest, RefusedCountEmptiesTheFieldInOrderWithTheSignals) {
    standardFolders();
    page().processNumberEdit->setText("0");
    start();
    EXPECT_EQ(page().processNumberEdit->text(), "");
    // Only the last five events matter here; the ones before belong to the start itself.
    const QStringList tail = events.mid(events.size() - 5);
    // The page is reset before the warning opens, so the user meets the message with the controls
    // already released; the red frame follows and the worker's end comes last.
    EXPECT_EQ(tail, QStringList({u8("text:请输入1-8的整数"), "reload", u8("warn:警告|请输入1-8的整数"), "color:fail", "quit"}));
}

// The quote is found after the page has switched to its running look but before a worker is made,
// so nothing ends that state by itself. The stop button is the way back, and it works without a
// worker.
TEST_F(PageTest, QuoteRefusalStaysRunningUntilAStop) {
    mkdir("src");
    mkdir("pi\"cs");
    page().OldPdfPathEdit->setText(path("src"));
    page().savaOnePdfEdit->setText(path("pi\"cs"));
    start();
    EXPECT_EQ(page().thread1, nullptr);
    EXPECT_EQ(page().StartDividerHuntBtn->text(), u8("正在执行"));
    EXPECT_TRUE(page().OldPdfPathEdit->isReadOnly());
    // The two empty cells at the end are empty strings; an unset value would read NULL.
    EXPECT_EQ(storedRow(), path("src") + "|" + path("pi\"cs") + "||");
    // The stop button asks first, and without a scripted yes the question counts as refused.
    boxes->answers = {true};
    page().endBtn->click();
    EXPECT_EQ(log(), u8("停止成功"));
    EXPECT_TRUE(idle());
    // After a stop the button carries a different text from the one it had when the page was
    // built.
    EXPECT_EQ(page().StartDividerHuntBtn->text(), u8("拆分"));
}

// An empty source field is refused only after the token check and the start time, but before the
// options are stored, so the store file must not exist yet.
TEST_F(PageTest, FolderTestRefusalHasCheckedTheTokenAndSetTheStartTime) {
    mkdir("pics");
    page().savaOnePdfEdit->setText(path("pics"));
    start();
    EXPECT_EQ(host->callCount(plinth::ScriptedHost::Op::CheckToken), 1);
    EXPECT_EQ(host->calls(plinth::ScriptedHost::Op::CheckToken).at(0).token, plinth::Token("tok"));
    EXPECT_FALSE(page().startTime.isEmpty());
    EXPECT_EQ(page().StartDividerHuntBtn->text(), u8("单步执行"));
    EXPECT_FALSE(QFileInfo::exists(path("database/userOption.db")));
}

// The token cannot be checked without an entry, and the user gets the same warning as when the
// host fails.
TEST_F(PageTest, WithoutAnEntryTheStartFailsLikeTheHost) {
    page_ = makePage(nullptr);
    // Follows the new page, because it fills that page's fields; done earlier it would have filled
    // those of the page just replaced.
    standardFolders();
    start();
    EXPECT_EQ(boxes->warnings, QStringList({u8("警告|请确认网络是否正常！")}));
    EXPECT_TRUE(idle());
    EXPECT_EQ(page().thread1, nullptr);
}

// What a start stores as the "getGe" row, with 8 processors.
TEST_F(PageTest, StoredOptions) {
    // The stored text is the count and the threshold joined by a bar, without the two folders
    // before them.
    struct Case {
        QString count, threshold, stored;
    };
    // Numbers are stored in plain form, "07" as 7 and "019" as 19. A count equal to the 8
    // processors is stored as empty, and so is the refused 0, whose row is written all the same.
    const std::vector<Case> cases = {
        {"", "", "||"},      {"7", "25", "7|25"}, {"8", "", "|"},
        {"07", "019", "7|019"}, {"1", "3", "1|3"},  {"0", "", "|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count.toStdString() + "/" + c.threshold.toStdString());
        qputenv("FAKESIFT", "silent");
        // The old page goes first and the store file after it, so the page built next finds no row
        // and starts with empty fields.
        page_.reset();
        QFile::remove(path("database/userOption.db"));
        standardFolders();
        page().processNumberEdit->setText(c.count);
        page().thresholdEdit->setText(c.threshold);
        start();
        // For two empty values the row ends in "pics||": one bar is added here and one comes from
        // the stored part. The "||" of the first case is therefore cut to a single bar.
        const QString expected = path("src") + "|" + path("pics") + "|" + (c.stored == "||" ? "|" : c.stored);
        EXPECT_EQ(storedRow(), expected);
    }
}

// What a page restores from a stored row, with 8 processors.
TEST_F(PageTest, RestoredOptions) {
    struct Case {
        const char* name;
        // Prepares the store before the page is built, as the values are read during construction.
        std::function<void()> store;
        QStringList fields;  // source, pictures, count, threshold
    };
    // A stored threshold comes back only if it is a number no greater than the processor count:
    // with 8 processors 19 is dropped and 8 is kept. An accepted one keeps its spelling, so "08"
    // is not shortened, unlike when a start stores it.
    const std::vector<Case> cases = {
        {"threshold above the processors", [] { prefstore::InsertDb({"getGe", "a", "b", "3", "19"}); }, {"a", "b", "3", ""}},
        {"threshold equal to the processors", [] { prefstore::InsertDb({"getGe", "a", "b", "", "8"}); }, {"a", "b", "", "8"}},
        {"threshold with a leading zero", [] { prefstore::InsertDb({"getGe", "a", "b", "7", "08"}); }, {"a", "b", "7", "08"}},
        {"threshold not a number", [] { prefstore::InsertDb({"getGe", "a", "b", "7", "x"}); }, {"a", "b", "7", ""}},
        {"all-null row", [] { prefstore::creatPrefstore(); }, {"", "", "", ""}},
        {"no store file", [] {}, {"", "", "", ""}},
        {"store file unreadable", [this] { mkdir("database/userOption.db"); }, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page_.reset();
        // Removes the whole folder, as one case puts a folder in place of the store file, which
        // removing a single file would not clear.
        QDir(path("database")).removeRecursively();
        c.store();
        // Built again after the store is ready; this is the step under test.
        page_ = makePage(entry.get());
        EXPECT_EQ(QStringList({page_->OldPdfPathEdit->text(), page_->savaOnePdfEdit->text(),
                               page_->processNumberEdit->text(), page_->thresholdEdit->text()}),
                  c.fields);
        // A dropped threshold leaves the field empty with its hint visible, not filled with the
        // default.
        EXPECT_EQ(page_->thresholdEdit->placeholderText(), u8("默认值为19"));
    }
    // With 32 processors a stored 19 comes back.
    processors = 32;
    // Nineteen is within 32, so the value dropped in the first case above is now restored.
    page_.reset();
    QDir(path("database")).removeRecursively();
    prefstore::InsertDb({"getGe", "a", "b", "3", "19"});
    EXPECT_EQ(makePage(entry.get())->thresholdEdit->text(), "19");
}

TEST_F(PageTest, ColourWords) {
    // The words are matched exactly, capitals included, and anything unknown gives black.
    const std::vector<std::pair<QString, QString>> cases = {
        {"success", "green"}, {"fail", "red"}, {"reload", "black"}, {"", "black"}, {"Success", "black"}, {"FAIL", "black"}};
    for (const auto& [word, colour] : cases) {
        page().WidgetColorFun(word);
        EXPECT_EQ(frame(), colour) << word;
    }
    page().WidgetColorFun("success");
    // frame() reports just a colour word, so the full style text is compared once for a known word
    // and once for the fallback.
    EXPECT_EQ(page().widget->styleSheet(), "border-width: 2px;border-style: solid;border-color: rgb(32,205,32);");
    page().WidgetColorFun("x");
    EXPECT_EQ(page().widget->styleSheet(), "border-width: 2px;border-style: solid;border-color: rgb(0,0,0);");
}

// The fraction is multiplied by 100 and cut, not rounded: 0.29 times 100 is slightly below 29 in
// floating point and shows as 28. The cases share one page, so each value starts from the one
// before.
TEST_F(PageTest, ProgressBar) {
    struct Case {
        double num;
        int value;
        bool textVisible;
        QString frame;
    };
    const std::vector<Case> cases = {
        {0.29, 28, true, "black"}, {0.5, 50, true, "black"}, {1.0, 100, true, "black"},
        {1.05, 100, true, "black"},  // 105 is out of range: the bar keeps 100
        {1.1, 100, false, "green"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        // Goes through the signal, so the connection to the bar is tested along with the
        // computation.
        emit page().getOnePicBarSignal(c.num);
        EXPECT_EQ(page().getOnePicBar->value(), c.value);
        EXPECT_EQ(page().getOnePicBar->isTextVisible(), c.textVisible);
        EXPECT_EQ(frame(), c.frame);
    }
    // On a new page the same 1.05 leaves the bar at 0, which shows that the 100 above was the kept
    // value and not a cut-off one.
    page_.reset();
    page().ChangeProcessBar(1.05);
    EXPECT_EQ(page().getOnePicBar->value(), 0);
    EXPECT_TRUE(page().getOnePicBar->isHidden());
}

TEST_F(PageTest, BuiltPageAndDisplay) {
    page_ = makePage(nullptr);
    EXPECT_EQ(page().windowTitle(), u8("获取隔页功能"));
    EXPECT_TRUE(page().oldPathtip->isHidden());
    EXPECT_TRUE(page().savePathTip->isHidden());
    EXPECT_TRUE(page().plainTextEdit->isReadOnly());
    EXPECT_TRUE(page().OldPdfPathEdit->isClearButtonEnabled());
    EXPECT_EQ(page().StartDividerHuntBtn->text(), u8("单步执行"));
    EXPECT_EQ(page().token.get(), plinth::Token("tok"));
    EXPECT_EQ(page().user, "");
    page().closeMain();  // nothing to reach

    emit page().signal1("one");
    // Texts are joined without a line end, so a sender that wants a new line has to bring it.
    emit page().signal1("two");
    EXPECT_EQ(log(), "onetwo");
    // The reset gives the button another text than a new page has, as the stop does.
    page().reload1();
    EXPECT_EQ(page().StartDividerHuntBtn->text(), u8("拆分"));
    EXPECT_TRUE(idle());
    page().thread1Quit();  // no worker: only the reset
    EXPECT_TRUE(idle());

    emit page().signal_warn(u8("警告"), "x");
    EXPECT_EQ(boxes->warnings, QStringList({u8("警告|x")}));
}

TEST_F(PageTest, FolderChoosers) {
    page().OldPdfPathEdit->setText("kept");
    page().OldPDfPath->click();  // cancelled
    EXPECT_EQ(page().OldPdfPathEdit->text(), "kept");
    // Answers are taken in order, the first for the source folder and the second for the pictures;
    // with none left a chooser counts as cancelled and the field keeps its text.
    boxes->folders = {"/chosen/one", "/chosen/two"};
    page().OldPDfPath->click();
    page().PicSavePath->click();
    EXPECT_EQ(page().OldPdfPathEdit->text(), "/chosen/one");
    EXPECT_EQ(page().savaOnePdfEdit->text(), "/chosen/two");
}

TEST_F(PageTest, CloseMainReachesTheMainWindow) {
    pagekit::MainWinSignals main(entry.get());
    DividerHuntPic pageOnMain(&main, plinth::Token("t"), entry.get());
    int relayed = 0;
    QObject::connect(&main, &pagekit::MainWinSignals::Auto_token_signal, [&] { ++relayed; });
    emit pageOnMain.child_token_signal();
    EXPECT_EQ(relayed, 1);
    EXPECT_EQ(pageOnMain.communication, &main);
    EXPECT_EQ(pageOnMain.parentWidget(), &main);
}

TEST_F(PageTest, SignalsInTheirOrder) {
    const QMetaObject& meta = DividerHuntPic::staticMetaObject;
    QStringList signalNames;
    // Starting at methodOffset() skips what the class inherits. Signals are listed in the order of
    // their declaration, so moving one in the class changes this list.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            signalNames << meta.method(i).name();
    EXPECT_EQ(signalNames, QStringList({"signal1", "signal_warn", "reload_signal", "thread1_signal", "child_token_signal",
                                        "getOnePicBarSignal", "WidgetColorSignal"}));
}

TEST_F(PageTest, NoAnswerToTheStopQuestionChangesNothing) {
    standardFolders();
    // Enabled by hand, because no run is under way to enable it and a disabled button ignores
    // click().
    page().endBtn->setEnabled(true);
    page().endBtn->click();
    // The question is recorded even though no answer was scripted, so the page did ask and took
    // the missing answer as a no.
    EXPECT_EQ(boxes->questions, QStringList({u8("提示|是否停止获取隔页")}));
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(page().endBtn->isEnabled());
}

TEST_F(PageTest, StandAloneStartRunsAndEnds) {
    // Written first, so that the program started below has a row to restore.
    prefstore::InsertDb({"getGe", "a", "b", "", ""});
    layoutcheck::checkViewerRuns(FOLVANE_BIN_DIR "/DividerHuntStandalone");
    // The two unset fields are still empty strings, so opening the page did not write the row anew
    // with other values.
    EXPECT_EQ(storedRow(), "a|b||");  // read, not changed
}
