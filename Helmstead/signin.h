#pragma once
// The plug-in's own sign-in, used when the host handed no token: the
// account the installation stores in "login.db" (table user: telephone,
// password) is traded at the account service's "login_url" for an access
// token, which is presented once at "FunList" before it is handed out. Both
// addresses come from "url.db". The two files are the installation's and
// are only read. No token, password or hash is printed, logged or kept.
#include "hostvalue.h"
#include "sqlitedb.h"

#include <QString>

#include <optional>
#include <vector>

namespace helmstead {

// The stored account's first row with the storage kind of each value.
struct LoginInfo {
    sqlitedb::Row row;
    std::vector<sqlitedb::Kind> kinds;
};

// The first row of table user in the file (opened read-only), or nothing
// when the table is empty. Throws sqlitedb::SqlError when the file or the
// table is missing.
std::optional<LoginInfo> getLoginInfo(const QString& urldb);

// The folder of "url.db" and "login.db": the setting
// ACCOUNT_DATABASE_FOLDER when set, else "database" under the installation
// root of the module file.
QString accountDatabaseFolder(const QString& modulePath);

// The sign-in request's JSON body: telephone (a number when stored as
// one), the password's hash, method "0", platform "0", ip and mac, in
// this order, in the compact ASCII form. Throws common::Failure when the
// row cannot make one (fewer than two values, a password that is not a
// text, a telephone of another kind).
QByteArray signInBody(const LoginInfo& account, const QByteArray& passwordHash, const QString& ip,
                      const QString& mac);

// The whole sign-in against the installation of this plug-in library: the
// access token, or Token::failed() (-1) on any failure. Blocks the calling
// thread, with its retry waits. Prints nothing, except one line on the
// error stream when the login is redirected to another scheme, host or
// port (which is not followed).
plinth::Token LoginFun() noexcept;

// The same against the installation whose files lie in databaseFolder.
plinth::Token signInWith(const QString& databaseFolder) noexcept;

}  // namespace helmstead
