// The plug-in entry behind a scripted host: who signs in at a show, the
// token and count hand-out, a failing show, the cloud client copy, and the
// plug-in as the host loads it.
#include "Helmstead.h"

#include "../mainwin/qtapp.h"
#include "../signin/signin_fixture.h"
#include "DividerHuntPic.h"
#include "MainWin.h"
#include "OcrParameter.h"
#include "OcrTable.h"
#include "ResultStash.h"
#include "SplitPdf.h"
#include "cloudcopy.h"
#include "entryplugin.h"
#include "modulepath.h"
#include "scriptedhost.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QPluginLoader>
#include <QScrollBar>

#include <gtest/gtest.h>

using helmstead::Helmstead;
using plinth::HostAnswer;
using plinth::ScriptedHost;
using plinth::Token;
using Op = plinth::ScriptedHost::Op;

namespace {

// Drives the plug-in entry with a scripted host that answers and records calls, and a local
// sign-in service whose logins are counted. A token given at construction goes straight to the
// five pages; an empty one makes the first show sign in, hand the result to the pages and ask the
// host for the count. The show then copies the cloud client into hostlib under the current folder
// if its main folder is missing, a step that a failing count cuts off. The last tests cover the
// loaded plug-in, the folder copy and the order of destruction, in which the pages go first. The
// current folder and the settings overrides belong to the whole process, so the fixture restores
// them after each test.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

std::vector<Token> pageTokens(const Helmstead& e) {
    const helmstead::MainWin* m = e.MainWin;
    return {m->DividerHuntPicWidget->token.get(), m->OcrPWidget->token.get(), m->ResultStashWidget->token.get(),
            m->OcrTableWidget->token.get(), m->SplitPdfWidget->token.get()};
}

// Used on the printed sign-in notice, this counts attempts, including those that fail before they
// reach the service; signIns() counts the logins that did reach it.
int count(const std::string& text, const QString& part) {
    return QString::fromStdString(text).count(part);
}

// A working folder of its own, a scripted host and an installation to sign
// in against.
class Entry : public ::testing::Test {
protected:
    void SetUp() override {
        old = QDir::currentPath();
        QDir::setCurrent(work.path());
        inst.standardUrls();
        inst.standardAccount();
        inst.serve();
        settings::setOverride(settings::kAccountDatabaseFolder, inst.folder);
        // This answer stands behind the queued ones: a test that calls answer() gets its own value
        // first, the others get 57.
        host->answerAlways(Op::GetFunNum, HostAnswer::fromNumber(57));
    }
    // Overrides and the current folder would carry over into the next test, and the current folder
    // has to be left before work deletes it.
    void TearDown() override {
        settings::clearOverrides();
        QDir::setCurrent(old);
    }
    // The entry has no parent, so the caller owns it. The host is set only after construction, but
    // before the first show, which may need it for the count.
    std::unique_ptr<Helmstead> entry(const Token& token) {
        auto e = std::make_unique<Helmstead>(nullptr, token);
        e->setHostServices(host);
        return e;
    }
    size_t signIns() const { return inst.service.requests("POST", "/login").size(); }
    // Showing a visible widget again sends no show event, so it has to be hidden first for the
    // entry to go through its show once more.
    void showAgain(Helmstead& e) {
        e.hide();
        e.show();
    }

    // Declared first so that the application exists before the other members and before any widget
    // a test makes.
    QApplication& app = qtApp();
    QTemporaryDir work;
    QString old;
    Installation inst;
    std::shared_ptr<ScriptedHost> host = std::make_shared<ScriptedHost>();
};

}  // namespace

TEST_F(Entry, AnEntryWithATokenNeverSignsIn) {
    auto e = entry(QString("host-1"));
    testing::internal::CaptureStdout();
    e->show();
    showAgain(*e);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(signIns(), 0u);
    EXPECT_EQ(count(out, u("重新登录")), 0);
    EXPECT_EQ(e->token, QString("host-1"));
    // The constructor's token reaches the pages without a count request; the count is asked for by
    // set_Fun_token and after a sign-in.
    EXPECT_EQ(host->callCount(Op::GetFunNum), 0);
    EXPECT_EQ(pageTokens(*e), std::vector<Token>(5, QString("host-1")));
}

TEST_F(Entry, AnEmptyTokenSignsInOnceAtTheFirstShow) {
    auto e = entry(QString());
    testing::internal::CaptureStdout();
    e->show();
    showAgain(*e);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(signIns(), 1u);
    EXPECT_EQ(count(out, u("重新登录")), 1);
    ASSERT_TRUE(e->token.isText());
    // The token comes from the installation's own host behind the sign-in service, not from the
    // scripted one, so it is checked there.
    EXPECT_TRUE(inst.host->CheckToken(e->token).truthy());
    EXPECT_EQ(pageTokens(*e), std::vector<Token>(5, e->token));
    EXPECT_EQ(out.find(e->token.text().toStdString()), std::string::npos);
    // The count of the new token is shown.
    ASSERT_EQ(host->callCount(Op::GetFunNum), 1);
    EXPECT_EQ(host->calls(Op::GetFunNum)[0].token, e->token);
    EXPECT_EQ(host->calls(Op::GetFunNum)[0].kind, "OCR");
    EXPECT_EQ(e->MainWin->OcrPWidget->ocrEdit->text(), "57");
    EXPECT_TRUE(e->isVisible());
}

TEST_F(Entry, AFailedSignInLeavesMinusOneEverywhereAndIsNotRepeated) {
    // Replaces the folder given in SetUp by one that does not exist, so the sign-in has no account
    // to work with. It must happen before the show.
    settings::setOverride(settings::kAccountDatabaseFolder, work.filePath("no-database"));
    auto e = entry(QString());
    testing::internal::CaptureStdout();
    e->show();
    showAgain(*e);
    const std::string out = testing::internal::GetCapturedStdout();
    // Two shows give one notice: the failed attempt leaves Token::failed() where the empty token
    // was, and only an empty one calls for a sign-in.
    EXPECT_EQ(count(out, u("重新登录")), 1);
    EXPECT_EQ(e->token, Token::failed());
    EXPECT_EQ(pageTokens(*e), std::vector<Token>(5, Token::failed()));
    // -1 is handed on like any token: the count is asked for.
    ASSERT_EQ(host->callCount(Op::GetFunNum), 1);
    EXPECT_EQ(host->calls(Op::GetFunNum)[0].token, Token::failed());
}

TEST_F(Entry, AHostTokenBeforeTheFirstShowIsReplacedByTheSignIn) {
    auto e = entry(QString());
    e->set_Fun_token(QString("host-T"));
    EXPECT_EQ(pageTokens(*e), std::vector<Token>(5, QString("host-T")));
    // set_Fun_token changes the pages but not the entry's own token. That one is still empty, so
    // the show signs in and writes over host-T on every page.
    EXPECT_EQ(e->token, QString());
    testing::internal::CaptureStdout();
    e->show();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(signIns(), 1u);
    ASSERT_TRUE(e->token.isText());
    EXPECT_NE(e->token, QString("host-T"));
    EXPECT_EQ(pageTokens(*e), std::vector<Token>(5, e->token));
}

TEST_F(Entry, SetFunTokenHandsOutTheTokenAndShowsTheCount) {
    // The rows run in order on one entry, and the last depends on the one before: the empty text
    // asks nothing, so the field and OCRNumber keep the 4. For true and false the field shows 0,
    // while OCRNumber keeps the truth value itself; a number such as 57 is kept as the text "57".
    struct Case {
        const char* what;
        Token token;
        std::optional<HostAnswer> answer;  // none: no count request expected
        const char* field;
        std::optional<HostAnswer> ocrNumber;
    } cases[] = {
        {"a number", QString("t1"), HostAnswer::fromNumber(57), "57", HostAnswer::fromText("57")},
        {"digits", QString("t2"), HostAnswer::fromText("12"), "12", HostAnswer::fromText("12")},
        {"true", QString("t3"), HostAnswer::fromBool(true), "0", HostAnswer::fromBool(true)},
        {"false", QString("t4"), HostAnswer::fromBool(false), "0", HostAnswer::fromBool(false)},
        {"-1 still asks", Token::failed(), HostAnswer::fromNumber(3), "3", HostAnswer::fromText("3")},
        {"no value still asks", Token::none(), HostAnswer::fromNumber(4), "4", HostAnswer::fromText("4")},
        {"the empty text asks nothing", QString(), std::nullopt, "4", HostAnswer::fromText("4")},
    };
    auto e = entry(QString("own"));
    for (const auto& c : cases) {
        const int before = host->callCount(Op::GetFunNum);
        // An answer is queued only for a row that uses it up; one left over would be given to a
        // later request.
        if (c.answer)
            host->answer(Op::GetFunNum, *c.answer);
        testing::internal::CaptureStdout();
        e->set_Fun_token(c.token);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(pageTokens(*e), std::vector<Token>(5, c.token)) << c.what;
        // The calls pile up over the rows, so the number is compared with the one taken at the
        // start of the row.
        EXPECT_EQ(host->callCount(Op::GetFunNum), before + (c.answer ? 1 : 0)) << c.what;
        if (c.answer) {
            EXPECT_EQ(host->calls(Op::GetFunNum).back().token, c.token) << c.what;
        }
        EXPECT_EQ(e->MainWin->OcrPWidget->ocrEdit->text(), c.field) << c.what;
        EXPECT_EQ(e->OCRNumber, c.ocrNumber) << c.what;
        EXPECT_EQ(e->token, QString("own")) << c.what;
        // Searching for an empty text succeeds at position 0 of any string, so the check would
        // fail without a reason; tokens that are not text have nothing to search for.
        if (c.token.isText() && !c.token.text().isEmpty()) {
            EXPECT_EQ(out.find(c.token.text().toStdString()), std::string::npos);
        }
    }
    // Before any request there is no count.
    EXPECT_FALSE(entry(QString("x"))->OCRNumber.has_value());
}

TEST_F(Entry, AFailingCountAtAShowIsReportedAndTheShowGoesOn) {
    host->failAlways(Op::GetFunNum, "count service down");
    auto e = entry(QString());
    // A mark to see that the failed request leaves the field as it was, neither cleared nor set to
    // 0.
    e->MainWin->OcrPWidget->ocrEdit->setText("9");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    e->show();
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // The whole of the error output is compared, so the failure must be reported once and nothing
    // else may follow it, such as a line about the copy.
    EXPECT_EQ(QString::fromStdString(err), u("界面显示时出错：count service down\n"));
    ASSERT_TRUE(e->token.isText());  // the token won is kept
    EXPECT_EQ(err.find(e->token.text().toStdString()), std::string::npos);
    EXPECT_EQ(pageTokens(*e), std::vector<Token>(5, e->token));
    EXPECT_EQ(e->MainWin->OcrPWidget->ocrEdit->text(), "9");
    EXPECT_FALSE(e->OCRNumber.has_value());
    EXPECT_TRUE(e->isVisible());
    EXPECT_FALSE(QFileInfo::exists("hostlib/tencentcloud"));  // the show ended before the copy

    // The count still fails for whoever asks, but the kept token spares the second show both the
    // sign-in and the request, so it gets as far as the copy.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    showAgain(*e);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(signIns(), 1u);
    EXPECT_TRUE(QFileInfo::exists("hostlib/tencentcloud"));
}

TEST_F(Entry, TheCloudClientIsCopiedWhenItsMainFolderIsMissing) {
    const QString lib = QDir::current().filePath("hostlib");
    // The main folder decides: when it is there nothing is copied, even if the older one is
    // missing. When it is not, the main one is copied, and the older one is copied only if it is
    // missing too, otherwise just reported as present.
    struct Case {
        const char* what;
        std::function<void()> before;
        bool mainCopied;
        bool oldCopied;
        std::vector<QString> errLines;
    } cases[] = {
        {"fresh", [] {}, true, true,
         {u("复制云识别客户端到：") + lib + "/tencentcloud", u("复制云识别客户端到：") + lib + "/QcloudApi"}},
        {"main present", [&] { QDir().mkpath(lib + "/tencentcloud"); }, false, false, {}},
        {"main present, older too",
         [&] {
             QDir().mkpath(lib + "/tencentcloud");
             QDir().mkpath(lib + "/QcloudApi");
         },
         false, false, {}},
        {"only the older present",
         [&] {
             QDir().mkpath(lib + "/QcloudApi");
             QFile f(lib + "/QcloudApi/mine.txt");
             f.open(QIODevice::WriteOnly);
             f.write("kept");
         },
         true, false,
         {u("复制云识别客户端到：") + lib + "/tencentcloud", u("云识别客户端已在：") + lib + "/QcloudApi"}},
    };
    for (const auto& c : cases) {
        // The copies of the previous case would make the main folder present, so each case starts
        // without hostlib.
        QDir(lib).removeRecursively();
        c.before();
        auto e = entry(QString("t"));
        testing::internal::CaptureStderr();
        e->show();
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(e->path, QDir::currentPath() + "/hostlib") << c.what;
        EXPECT_EQ(QFileInfo::exists(lib + "/tencentcloud/libcloudprobe.so"), c.mainCopied) << c.what;
        EXPECT_EQ(QFileInfo::exists(lib + "/QcloudApi/README.txt"), c.oldCopied) << c.what;
        QStringList expected;
        for (const QString& l : c.errLines)
            expected << l;
        // Comparing whole lists also fixes the order, the main folder before the older one, and
        // for an empty list it demands silence.
        EXPECT_EQ(err.split('\n', Qt::SkipEmptyParts), expected) << c.what;
        // The file exists only in the last case. Its content and the absence of README.txt
        // together show that an older folder already present is neither replaced nor merged with
        // the copy.
        if (QFileInfo::exists(lib + "/QcloudApi/mine.txt")) {
            QFile f(lib + "/QcloudApi/mine.txt");
            f.open(QIODevice::ReadOnly);
            EXPECT_EQ(f.readAll(), "kept");
        }
        // A later show finds the main folder and copies nothing.
        testing::internal::CaptureStderr();
        showAgain(*e);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
    }
}

TEST_F(Entry, AClientThatDoesNotLoadIsReportedAndTheShowGoesOn) {
    // A main folder beside the plug-in whose probe is no library.
    const QString own = common::moduleFolderOf(reinterpret_cast<const void*>(&helmstead::entryDescription));
    // The folder lies beside the binaries and not in the temporary folder, so the process id keeps
    // test processes running at the same time apart.
    const QString name = QString("brokencloud-%1").arg(QCoreApplication::applicationPid());
    QDir(own).mkpath(name);
    {
        QFile f(own + "/" + name + "/libcloudprobe.so");
        f.open(QIODevice::WriteOnly);
        f.write("not a library");
    }
    settings::setOverride(settings::kCloudClientFolder, name);
    auto e = entry(QString("t"));
    testing::internal::CaptureStderr();
    e->show();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    // Removed before the assertion below, which would leave the test early on a failure and the
    // broken folder behind.
    QDir(own + "/" + name).removeRecursively();
    const QStringList errLines = err.split('\n', Qt::SkipEmptyParts);
    // Two lines report the copying of the main and the older folder; the load is tried after that,
    // so its failure is the third.
    ASSERT_EQ(errLines.size(), 3) << err.toStdString();
    EXPECT_TRUE(errLines[2].startsWith(u("界面显示时出错：云识别客户端无法加载："))) << err.toStdString();
    EXPECT_TRUE(e->isVisible());
}

TEST_F(Entry, TheEntryHoldsTheMainWindowInItsScrollArea) {
    auto e = entry(QString("t"));
    EXPECT_EQ(e->FunctionName, u("Folvane-4文件拆分与加书签"));
    EXPECT_EQ(e->windowTitle(), u("Folvane-4文件拆分与加书签"));
    EXPECT_EQ(e->minimumSize(), QSize(860, 680));
    EXPECT_EQ(e->widget(), e->MainWin);
    EXPECT_FALSE(e->widgetResizable());
    EXPECT_EQ(e->MainWin->communication, e.get());  // kept after the scroll area took the window
    EXPECT_NE(e->MainWin->parentWidget(), e.get());
    EXPECT_EQ(e->MainWin->token, QString("t"));
    // The pages that reach the host through the main window find this entry.
    EXPECT_EQ(pagekit::entryOf(e->MainWin->OcrTableWidget->communication),
              static_cast<plinth::FunctionObject*>(e.get()));

    const QStringList banner = e->description.split('\n');
    ASSERT_EQ(banner.size(), 9);
    EXPECT_EQ(banner[0], "");
    EXPECT_EQ(banner[1], QString(49, '='));
    EXPECT_EQ(banner[2], u("功能介绍：这是Folvane-文件拆分与加书签功能"));
    EXPECT_EQ(banner[3], u("包名：Helmstead"));
    EXPECT_EQ(banner[4], u("版本号：0.3.19.13"));
    EXPECT_EQ(banner[7], QString(49, '='));
    EXPECT_EQ(banner[8], "");

    const plinth::Catalogue cat{{QString("1-1"), std::nullopt}};
    e->draftTableFun(cat);
    EXPECT_EQ(std::get<plinth::Catalogue>(e->MainWin->OcrTableWidget->draftTable()), cat);
    EXPECT_EQ(e->MainWin->uploadLabel->text(), u("已读取到底稿目录"));
}

// A closing page waits for its workers, which may still call the host: the
// entry and the main window must be whole while the pages go.
TEST_F(Entry, PagesGoWhileTheEntryAndTheMainWindowAreWhole) {
    host->answerAlways(Op::CheckToken, HostAnswer::fromBool(true));
    auto e = entry(QString("t"));
    Helmstead* raw = e.get();
    helmstead::MainWin* main = e->MainWin;
    const QWidget* pages[] = {main->DividerHuntPicWidget, main->OcrPWidget, main->ResultStashWidget,
                              main->OcrTableWidget, main->SplitPdfWidget};
    int reached = 0;
    for (const QWidget* page : pages)
        QObject::connect(page, &QObject::destroyed, [&, raw, main] {
            plinth::FunctionObject* direct = plinth::functionObjectOf(raw);
            plinth::FunctionObject* viaMain = pagekit::entryOf(main);
            if (direct == static_cast<plinth::FunctionObject*>(raw) && viaMain == direct &&
                direct->CheckToken(QString("t")).truthy())
                ++reached;
        });
    e.reset();
    EXPECT_EQ(reached, 5);
}

TEST_F(Entry, TheHostLoadsThePlugInWithItsMetadata) {
    QPluginLoader loader(HELMSTEAD_PLUGIN);
    // QPluginLoader reads the metadata without loading the library, so a host can list the name
    // and version before it creates an entry.
    const QJsonObject meta = loader.metaData().value("MetaData").toObject();
    EXPECT_EQ(meta.value("FunctionName").toString(), u("Folvane-4文件拆分与加书签"));
    EXPECT_EQ(meta.value("version").toString(), "0.3.19.13");

    QString error;
    std::unique_ptr<QWidget> w(plinth::loadEntry(HELMSTEAD_PLUGIN, nullptr, QString("tok"), &error));
    ASSERT_TRUE(w) << error.toStdString();
    // The object is made inside the plug-in, so the cast succeeds only if the test and the plug-in
    // agree on the type information of Helmstead.
    auto* e = dynamic_cast<Helmstead*>(w.get());
    ASSERT_TRUE(e);
    EXPECT_EQ(plinth::functionObjectOf(w.get()), static_cast<plinth::FunctionObject*>(e));
    EXPECT_EQ(e->token, QString("tok"));
    EXPECT_EQ(pageTokens(*e), std::vector<Token>(5, QString("tok")));
}

TEST(CopyFolder, CopiesTheWholeTreeAndNeverOverwrites) {
    QTemporaryDir tmp;
    const QString from = tmp.filePath("src");
    QDir().mkpath(from + "/a/b");
    QDir().mkpath(from + "/empty");
    for (const char* name : {"top.txt", "a/mid.txt", "a/b/deep.bin"}) {
        QFile f(from + "/" + name);
        f.open(QIODevice::WriteOnly);
        // Each file holds its own relative name, so contents that end up in the wrong file are
        // noticed.
        f.write(name);
    }
    // Neither lib nor lib/deeper exists yet, so the copy has to make the parent folders of its
    // target as well.
    const QString to = tmp.filePath("lib/deeper/dst");
    helmstead::copyFolder(from, to);
    for (const char* name : {"top.txt", "a/mid.txt", "a/b/deep.bin"}) {
        QFile f(to + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(f.readAll(), QByteArray(name));
    }
    EXPECT_TRUE(QFileInfo(to + "/empty").isDir());
    // The target now exists from the first copy, and that alone makes the second one fail,
    // although the files are the same.
    EXPECT_THROW(helmstead::copyFolder(from, to), common::Failure);
    EXPECT_THROW(helmstead::copyFolder(tmp.filePath("missing"), tmp.filePath("x")), common::Failure);
    // A missing source must be noticed before the target is made; an empty folder left behind
    // would look like a finished copy to a later check.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("x")));
}

namespace {
// Stands for a page whose worker, holding the entry it found at the start,
// sends its last usage record while the page waits for it at closing.
class LastRecordOnClose : public QWidget {
public:
    explicit LastRecordOnClose(QWidget* mainWin) : QWidget(mainWin), host_(pagekit::entryOf(mainWin)) {}
    ~LastRecordOnClose() override { host_->FunctionLog(318, Token(QString("t")), "{}", 1, 1, "", "", ""); }

private:
    plinth::FunctionObject* host_;
};
}  // namespace

TEST_F(Entry, ThePagesGoWhileTheEntryCanStillTakeTheirLastRecords) {
    auto e = entry(QString("t"));
    // The main window owns the page as its child and deletes it, so there is no delete here.
    new LastRecordOnClose(e->MainWin);
    e.reset();
    // The record arrives at the scripted host only if the entry still holds its host services when
    // the main window's children go.
    EXPECT_EQ(host->calls(Op::FunctionLog).size(), 1u);
}
