// The desktop program: its working folder, the demo installation it signs
// in against, and the program itself started as a user would.
#include "desktophost.h"

#include "../mainwin/qtapp.h"
#include "DividerHuntPic.h"
#include "Helmstead.h"
#include "MainWin.h"
#include "OcrParameter.h"
#include "OcrTable.h"
#include "ResultStash.h"
#include "SplitPdf.h"
#include "entryplugin.h"
#include "failure.h"
#include "settings.h"
#include "sqlitedb.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Tests the desktop program in two ways. The first tests start it as a child process and judge it
// by exit code, output and the files left in a temporary working folder: 0 for a normal end, 1 for
// a run that failed, 2 for arguments or surroundings it refuses. The InProcess tests call the same
// building blocks inside the test process instead. There the current folder, the installed host
// services and the settings overrides are shared by the whole process, so the fixture puts them
// back after each test.
const QString kProgram = QStringLiteral(FOLVANE_BIN_DIR "/folvane");

struct ProgramRun {
    int code;
    QString out;
    QString err;
};

// A crash gives -1, which no test expects, so it cannot pass for one of the program's own exit
// codes. QProcess buffers both channels, so they can be read after the end.
ProgramRun folvane(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kProgram, args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString storedPassword(const QString& work) {
    sqlitedb::Connection db(work + "/database/login.db", sqlitedb::Connection::Mode::ReadOnly);
    return db.run("select password from user").rows.at(0).at(0).value_or("");
}

// The order of the pages carries no meaning, because the callers compare with five copies of one
// token; a page missed by the hand-out shows as one differing element.
std::vector<plinth::Token> pageTokens(const helmstead::Helmstead& e) {
    const helmstead::MainWin* m = e.MainWin;
    return {m->DividerHuntPicWidget->token.get(), m->OcrPWidget->token.get(), m->ResultStashWidget->token.get(),
            m->OcrTableWidget->token.get(), m->SplitPdfWidget->token.get()};
}

}  // namespace

TEST(Desktop, TheProgramRunsOffscreenAndQuits) {
    QTemporaryDir work;
    const ProgramRun plain = folvane({"--workdir", work.path(), "--quit-after", "300", "--shot", work.filePath("s.png")});
    EXPECT_EQ(plain.code, 0) << plain.err.toStdString();
    for (const char* made : {"runtime", "Resource/downImage.png", "hostlib/tencentcloud/libcloudprobe.so",
                             "hostlib/QcloudApi/README.txt", "s.png"})
        EXPECT_TRUE(QFileInfo::exists(work.filePath(made))) << made;
    // A run without --sign-in makes no account database. This has to be checked here, as the next
    // run creates it in the same folder.
    EXPECT_FALSE(QFileInfo::exists(work.filePath("database/login.db")));

    const ProgramRun first = folvane({"--workdir", work.path(), "--sign-in", "--quit-after", "300"});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QString::fromUtf8("重新登录")));
    const QString password = storedPassword(work.path());
    EXPECT_GE(password.size(), 16);
    const ProgramRun second = folvane({"--workdir", work.path(), "--sign-in", "--quit-after", "300"});
    ASSERT_EQ(second.code, 0);
    EXPECT_EQ(storedPassword(work.path()), password);  // the account is made once
    for (const ProgramRun& r : {plain, first, second}) {
        EXPECT_FALSE(r.out.contains(password) || r.err.contains(password));
        // "$2b$" opens a bcrypt hash, so neither the password nor a hash of it may appear in the
        // output of any of the three runs.
        EXPECT_FALSE(r.out.contains("$2b$") || r.err.contains("$2b$"));
    }
    // The mask keeps just the read bits of group and others, and both must be off; the owner's
    // bits do not matter here.
    EXPECT_EQ(QFileInfo(work.filePath("database/login.db")).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
}

TEST(Desktop, AShotThatCannotBeSavedEndsWithAFailure) {
    QTemporaryDir work;
    for (const char* option : {"--shot", "--shot-content"}) {
        // The picture's folder does not exist and is not made for it, so the saving fails although
        // the run itself went well. That gives 1, not the 2 of a refused argument.
        const ProgramRun r = folvane({"--workdir", work.path(), "--quit-after", "100", option,
                                      work.filePath("no-such-folder/s.png")});
        EXPECT_EQ(r.code, 1) << option;
        EXPECT_TRUE(r.err.contains("folvane: cannot save ")) << r.err.toStdString();
    }
}

TEST(Desktop, AQuitTimeThatIsNoNumberIsRefused) {
    QTemporaryDir work;
    // "2s" would get through a parser that stops at the first non-digit, and -5 is a number but no
    // span of time.
    for (const char* ms : {"2s", "", "-5"}) {
        const ProgramRun r = folvane({"--workdir", work.path(), "--quit-after", ms});
        EXPECT_EQ(r.code, 2) << ms;
        EXPECT_TRUE(r.err.contains("--quit-after")) << r.err.toStdString();
    }
    // The entry fills hostlib when it is shown, so a missing folder tells that the run stopped
    // before any show.
    EXPECT_FALSE(QFileInfo::exists(work.filePath("hostlib")));
}

// scripts/run builds in the repository but starts the program where it
// was called, so relative paths given to the program mean what they say.
// Here it runs in a stand-in repository whose installer, cmake and program
// only report.
TEST(Desktop, TheRunScriptStartsTheProgramInTheCallersFolder) {
    QTemporaryDir tmp;
    const QString repo = tmp.filePath("repo");
    const QString tools = tmp.filePath("tools");
    const QString caller = tmp.filePath("caller");
    for (const QString& d : {repo + "/scripts", repo + "/build/bin", tools, caller})
        QDir().mkpath(d);
    ASSERT_TRUE(QFile::copy(FOLVANE_RUN_SCRIPT, repo + "/scripts/run"));
    // A fatal gtest assertion returns from the function it stands in, so the lambda must return
    // void, and a failed open leaves the lambda but not the test.
    const auto script = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/usr/bin/env bash\n" + text);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    script(repo + "/scripts/install-deps", "exit 0\n");
    script(tools + "/cmake", "exit 0\n");
    script(repo + "/build/bin/folvane", "echo \"$PWD|$*\"\n");

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tools folder goes first so that its cmake hides a real one; the rest of PATH stays
    // because the scripts still need env and bash.
    env.insert("PATH", tools + ":" + env.value("PATH"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // A value set in the surrounding shell would otherwise reach the script and could change the
    // outcome.
    env.remove("FOLVANE_BUILD_DIR");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(caller);
    p.start("bash", {repo + "/scripts/run", "--shot", "s.png"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    // The inherited PWD does not name the caller's folder, so bash works out the resolved path
    // itself. canonicalPath() matches that even where the temporary folder is reached through a
    // symbolic link.
    EXPECT_EQ(p.readAllStandardOutput().trimmed().toStdString(),
              (QDir(caller).canonicalPath() + "|--shot s.png").toStdString());
}

TEST(Desktop, WithoutADisplayItSaysHowToGetOne) {
    // Each of the three can lead Qt to a platform, so all must go, even when the tests themselves
    // run offscreen.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    const ProgramRun r = folvane({"--quit-after", "100"}, env);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("xvfb-run scripts/run")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("QT_QPA_PLATFORM=offscreen"));
}

// Like --workdir and --shot, a relative plug-in path is the caller's.
TEST(Desktop, ARelativePlugInPathIsTakenFromTheCallersFolder) {
    QTemporaryDir work;
    const QFileInfo plugin(desktop::defaultPluginPath());
    QProcess p;
    p.setWorkingDirectory(plugin.dir().filePath(".."));
    p.start(kProgram, {"--workdir", work.path(), "--entry", plugin.dir().dirName() + "/" + plugin.fileName(),
                       "--quit-after", "100"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(Desktop, APlugInThatDoesNotLoadEndsWithTheLoadersText) {
    QTemporaryDir work;
    const ProgramRun r = folvane({"--workdir", work.path(), "--entry", work.filePath("libNone.so"), "--quit-after", "100"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("folvane: ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("libNone.so"));
    EXPECT_FALSE(QFileInfo::exists(work.filePath("hostlib")));
}

// The desktop program's own dialogs speak Chinese whatever the locale;
// without the translator they are Qt's English (the tests' dialogs).
TEST(Desktop, QtsDialogsSpeakChineseWhileTheTranslatorLives) {
    qtApp();
    // A folder chooser keeps its history in the user's Qt settings when it
    // closes: a folder of the test's own, not the home folder.
    QTemporaryDir userSettings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings.path());
    const auto restore = qScopeGuard([] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    });
    const auto texts = [] {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        QFileDialog chooser;
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setFileMode(QFileDialog::Directory);
        return std::vector<QString>{box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text(),
                                    chooser.findChild<QLabel*>("lookInLabel")->text(),
                                    chooser.labelText(QFileDialog::Accept)};
    };
    const std::vector<QString> english = texts();
    EXPECT_EQ(english[0], "&Yes");
    {
        const auto translator = desktop::useChineseQtTexts();
        ASSERT_TRUE(translator);
        const std::vector<QString> chinese = texts();
        for (size_t i = 0; i < chinese.size(); ++i) {
            EXPECT_NE(chinese[i], english[i]) << english[i].toStdString();
            EXPECT_TRUE(chinese[i].contains(QRegularExpression("\\p{Han}"))) << chinese[i].toStdString();
        }
    }
    EXPECT_EQ(texts(), english);
}

// A folder that exists but takes no new entries: a read-only one for a
// user, /proc/self for root (who writes anywhere else).
static QString unwritableFolder(const QTemporaryDir& tmp) {
    const QString dir = tmp.filePath("readonly");
    QDir().mkpath(dir);
    QFile(dir).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    return QDir().mkdir(dir + "/probe") ? QStringLiteral("/proc/self") : dir;
}

TEST(Desktop, AWorkingFolderThatCannotBeWrittenIsSaidSo) {
    QTemporaryDir tmp;
    QFile file(tmp.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct { QString dir; const char* text; } cases[] = {
        {unwritableFolder(tmp), "无法写入工作文件夹："},
        {tmp.filePath("file/work"), "无法创建工作文件夹："},
    };
    for (const auto& c : cases) {
        try {
            desktop::prepareWorkdir(c.dir);
            ADD_FAILURE() << c.dir.toStdString();
        } catch (const common::Failure& e) {
            EXPECT_EQ(common::errorText(e).toStdString(), (QString::fromUtf8(c.text) + c.dir).toStdString());
        }
    }
    QFile(tmp.filePath("readonly")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A working folder as the program prepares it, the current folder while the
// test runs, and a local host with a count of 12 installed.
class InProcess : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        old = QDir::currentPath();
        desktop::prepareWorkdir(work.path());
        QDir::setCurrent(work.path());
        plinth::installHostServices(host);
    }
    // The old current folder is restored here, before the member work is destroyed and deletes the
    // folder the test ran in.
    void TearDown() override {
        plinth::installHostServices(nullptr);
        settings::clearOverrides();
        QDir::setCurrent(old);
    }
    QTemporaryDir work;
    QString old;
    // Members are initialised in the order of declaration, so work has to stay above host, whose
    // log path is taken from it.
    std::shared_ptr<plinth::LocalHost> host =
        std::make_shared<plinth::LocalHost>(12, "svc", work.filePath("log/usage.txt"));
};

TEST_F(InProcess, TheHostsTokenReachesEveryPageWithTheCount) {
    {
        // The inner block destroys the widget while the host services are still installed;
        // TearDown withdraws them afterwards.
        const plinth::Token token = host->issueToken();
        QString error;
        std::unique_ptr<QWidget> w(plinth::loadEntry(desktop::defaultPluginPath(), nullptr, token, &error));
        ASSERT_TRUE(w) << error.toStdString();
        auto* e = dynamic_cast<helmstead::Helmstead*>(w.get());
        ASSERT_TRUE(e);
        testing::internal::CaptureStdout();
        desktop::handOverToken(w.get(), token);
        w->show();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(pageTokens(*e), std::vector<plinth::Token>(5, token));
        EXPECT_EQ(e->MainWin->OcrPWidget->ocrEdit->text(), "12");
        // What the hand-over and the show print is captured so that it can be searched for the
        // token, which must not appear there.
        EXPECT_EQ(out.find(token.text().toStdString()), std::string::npos);
        // An empty token is not handed over: the entry signs in by itself.
        desktop::handOverToken(w.get(), plinth::Token(QString()));
        EXPECT_EQ(pageTokens(*e), std::vector<plinth::Token>(5, token));
    }
}

TEST_F(InProcess, TheDemoSignInHandsTheServiceTokenToEveryPage) {
    {
        auto service = desktop::startDemoAccount(work.path(), host);
        EXPECT_EQ(settings::accountServiceHost(), service->hostAndPort());
        QString error;
        // The empty token makes the entry sign in at its first show, so the service and its
        // settings have to be in place before that.
        std::unique_ptr<QWidget> w(plinth::loadEntry(desktop::defaultPluginPath(), nullptr, QString(), &error));
        ASSERT_TRUE(w) << error.toStdString();
        auto* e = dynamic_cast<helmstead::Helmstead*>(w.get());
        ASSERT_TRUE(e);
        testing::internal::CaptureStdout();
        w->show();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(e->token.isText());
        // Any text would pass the check above; here the host itself has to accept the token the
        // service gave out.
        EXPECT_TRUE(host->CheckToken(e->token).truthy());
        EXPECT_EQ(pageTokens(*e), std::vector<plinth::Token>(5, e->token));
        EXPECT_EQ(e->MainWin->OcrPWidget->ocrEdit->text(), "12");
        // The exact number also catches a sign-in that is repeated or asks for more than it needs.
        EXPECT_EQ(service->requests().size(), 2u);
    }
}
