#pragma once
// An installation for sign-in tests: a database folder with "url.db" and
// "login.db" in a temporary folder, and a loopback account service the
// endpoints point at (sign-in "/login", function list "/list").
#include "account_service.h"
#include "localhost.h"
#include "settings.h"
#include "sqlitedb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

class Installation {
public:
    Installation() {
        QDir(dir.path()).mkpath("database");
        folder = dir.filePath("database");
    }

    // "url.db" with these rows (url_name, url); none: no file.
    void urls(const std::vector<std::pair<QString, QString>>& rows) {
        sqlitedb::Connection db(folder + "/url.db", sqlitedb::Connection::Mode::OpenOrCreate);
        db.run("create table urldb(url_name text, url text)");
        for (const auto& [name, url] : rows)
            db.run("insert into urldb values (?, ?)", {name, url});
    }
    void standardUrls() { urls({{"login_url", service.url("/login")}, {"FunList", service.url("/list")}}); }

    // "login.db" with one row made by this SQL (values inline: the kinds matter).
    void account(const QString& createAndInsert) {
        sqlitedb::Connection db(folder + "/login.db", sqlitedb::Connection::Mode::OpenOrCreate);
        for (const QString& sql : createAndInsert.split(';', Qt::SkipEmptyParts))
            db.run(sql);
    }
    void standardAccount() {
        account("create table user(telephone integer, password text);"
                "insert into user values (13800000000, 'pa$$-密码')");
    }
    // The service's sign-in peer for the standard account.
    void serve(const nlohmann::json& telephone = 13800000000LL, const QByteArray& password = "pa$$-密码") {
        service.serveSignIn("/login", "/list", host, telephone, password);
    }

    // Every file of the folder with its bytes, to see that nothing changed.
    std::map<QString, QByteArray> snapshot() const {
        std::map<QString, QByteArray> out;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            QFile f(folder + "/" + name);
            f.open(QIODevice::ReadOnly);
            out[name] = f.readAll();
        }
        return out;
    }

    QTemporaryDir dir;
    QString folder;
    account_service::AccountService service;
    std::shared_ptr<plinth::LocalHost> host = std::make_shared<plinth::LocalHost>(100, "svc", "");
};
