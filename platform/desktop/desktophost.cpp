/*
 * Sets up what the desktop program needs around the plugin: a work folder, a local demo account
 * service, Qt's Chinese texts, the plugin's path and the token handed to an entry.
 * startDemoAccount ties the most together: it reads the account from login.db, serves it, writes
 * the service's addresses to url.db and points the settings at both. Folder, picture and account
 * failures are thrown, while missing translations and a failed token hand-over are only printed.
 */
#include "desktophost.h"

#include "entryplugin.h"
#include "failure.h"
#include "textfile.h"
#include "pathjoin.h"
#include "settings.h"
#include "sqlitedb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace desktop {

namespace {

const char* const kSignInPath = "/auth/login";
const char* const kFunListPath = "/auth/funlist";

QString randomPassword() {
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString out;
    // `sizeof` counts the closing NUL, and bounded() excludes its upper limit, so the index stays
    // on the letters and digits. The alphabet leaves out look-alikes such as I, l, 1, O and 0.
    for (int i = 0; i < 24; ++i)
        out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return out;
}

}  // namespace

QString defaultWorkdir() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return common::joinPath(base.isEmpty() ? QDir::homePath() : base, QStringLiteral("folvane"));
}

void prepareWorkdir(const QString& dir) {
    // The empty entry stands for the folder itself and comes first. mkpath also succeeds on an
    // existing folder. If the folder exists when a step fails, the text says it can't be written,
    // else that it can't be created.
    for (const QString& sub : {QString(), QStringLiteral("runtime"), QStringLiteral("Resource")})
        if (!QDir().mkpath(sub.isEmpty() ? dir : common::joinPath(dir, sub)))
            FOLVANE_FAIL((QFileInfo(dir).isDir() ? QStringLiteral("无法写入工作文件夹：")
                                                 : QStringLiteral("无法创建工作文件夹："))
                         + common::shownPath(dir));
    const QString arrow = common::joinPath(dir, QStringLiteral("Resource"), QStringLiteral("downImage.png"));
    if (!QFileInfo::exists(arrow)) {
        if (!QFile::copy(QStringLiteral(":/desktop/downImage.png"), arrow))
            FOLVANE_FAIL(QStringLiteral("无法写入箭头图片：") + common::shownPath(arrow));
        // A file copied out of Qt's resources is read-only, so the owner is given write
        // permission.
        QFile::setPermissions(arrow, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

// The caller must keep the returned service for as long as sign-ins are needed, since its
// destructor stops the server.
std::unique_ptr<account_service::AccountService> startDemoAccount(const QString& dir,
                                                                  std::shared_ptr<plinth::LocalHost> host) {
    const QString folder = common::joinPath(dir, QStringLiteral("database"));
    if (!QDir().mkpath(folder))
        FOLVANE_FAIL(QStringLiteral("无法创建文件夹：") + common::shownPath(folder));
    const QString login = common::joinPath(folder, QStringLiteral("login.db"));
    // The account is made only once; later starts find the file and keep its password.
    if (!QFileInfo::exists(login)) {
        sqlitedb::Connection db(login, sqlitedb::Connection::Mode::OpenOrCreate);
        // Access is narrowed to the owner before the password is written.
        QFile::setPermissions(login, QFile::ReadOwner | QFile::WriteOwner);
        db.run(QStringLiteral("create table user(telephone integer, password text)"));
        db.run(QStringLiteral("insert into user values (cast(? as integer), ?)"),
               {QStringLiteral("13800000000"), randomPassword()});
    }
    sqlitedb::Connection account(login, sqlitedb::Connection::Mode::ReadOnly);
    const sqlitedb::Result stored = account.run(QStringLiteral("select telephone, password from user limit 1"));
    if (stored.rows.empty() || !stored.rows[0][0] || !stored.rows[0][1])
        FOLVANE_FAIL(QStringLiteral("演示账号不完整：") + common::shownPath(login));
    // The sign-in compares JSON kind as well as value, so an integer column must become a JSON
    // number. An eleven-digit telephone number doesn't fit 32 bits, hence toLongLong.
    const nlohmann::json telephone = stored.kinds[0][0] == sqlitedb::Kind::Integer
                                         ? nlohmann::json(stored.rows[0][0]->toLongLong())
                                         : nlohmann::json(stored.rows[0][0]->toStdString());

    auto service = std::make_unique<account_service::AccountService>();
    service->serveSignIn(QString::fromLatin1(kSignInPath), QString::fromLatin1(kFunListPath), host, telephone,
                         stored.rows[0][1]->toUtf8());

    const QString urls = common::joinPath(folder, QStringLiteral("url.db"));
    // The system chooses the service's port at each start, so addresses from an earlier run may no
    // longer hold. Removing the old file also lets "create table" succeed.
    QFile::remove(urls);
    sqlitedb::Connection db(urls, sqlitedb::Connection::Mode::OpenOrCreate);
    db.run(QStringLiteral("create table urldb(url_name text, url text)"));
    db.run(QStringLiteral("insert into urldb values ('login_url', ?)"), {service->url(QString::fromLatin1(kSignInPath))});
    db.run(QStringLiteral("insert into urldb values ('FunList', ?)"), {service->url(QString::fromLatin1(kFunListPath))});

    // Set last, once the tables are filled and the service is listening.
    settings::setOverride(QString::fromLatin1(settings::kAccountDatabaseFolder), folder);
    settings::setOverride(QString::fromLatin1(settings::kAccountServiceHost), service->hostAndPort());
    return service;
}

// The caller must hold the returned translator, because a QTranslator uninstalls itself when
// destroyed. Null means that Qt's own texts stay as they were.
std::unique_ptr<QTranslator> useChineseQtTexts() {
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder) ||
        !QCoreApplication::installTranslator(translator.get())) {
        common::printErrorLine(QStringLiteral("folvane: no Chinese texts for Qt's dialogs (qtbase_zh_CN.qm in ") +
                               common::shownPath(folder) + QStringLiteral("; Debian: qttranslations5-l10n)"));
        return nullptr;
    }
    return translator;
}

QString defaultPluginPath() {
#ifdef FOLVANE_PLUGIN_PATH
    // A path fixed at build time wins only if the file exists. The fallback beside the program is
    // returned unchecked, so it may name no file.
    if (QFileInfo::exists(QStringLiteral(FOLVANE_PLUGIN_PATH)))
        return QStringLiteral(FOLVANE_PLUGIN_PATH);
#endif
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libHelmstead.so");
    return QFileInfo(beside).absoluteFilePath();
}

// Does nothing for an entry without a function object or for an empty token. A standard exception
// from the plugin is printed and goes no further.
void handOverToken(QWidget* entry, const plinth::Token& token) {
    plinth::FunctionObject* f = plinth::functionObjectOf(entry);
    if (!f || token.isEmpty())
        return;
    try {
        f->set_Fun_token(token);
    } catch (const std::exception& e) {
        common::printErrorLine(QStringLiteral("folvane: ") + common::errorText(e));
    }
}

}  // namespace desktop
