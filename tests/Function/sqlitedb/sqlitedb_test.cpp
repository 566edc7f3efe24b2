// Opening modes and the storage kinds of values read back.
#include "sqlitedb.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using sqlitedb::Connection;
using sqlitedb::Kind;

TEST(Connection, ReadOnlyNeverCreatesNorChangesAFile) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("url.db");
    // The constructor itself must throw, and the failed attempt must not leave an empty file
    // behind.
    EXPECT_THROW(Connection(path, Connection::Mode::ReadOnly), sqlitedb::SqlError);
    EXPECT_FALSE(QFileInfo::exists(path));
    {
        // The inner scope closes this writing connection before the read-only one opens.
        Connection db(path, Connection::Mode::OpenOrCreate);
        db.run("create table urldb(url_name text, url text)");
        db.run("insert into urldb values (?, ?)", {QString("login_url"), QString("http://x")});
    }
    Connection ro(path, Connection::Mode::ReadOnly);
    EXPECT_EQ(ro.run("select url from urldb").rows.size(), 1u);
    EXPECT_THROW(ro.run("insert into urldb values ('a', 'b')"), sqlitedb::SqlError);
}

TEST(Connection, ReportsTheKindOfEachValue) {
    QTemporaryDir tmp;
    Connection db(tmp.filePath("k.db"), Connection::Mode::OpenOrCreate);
    // telephone has no declared type, so SQLite keeps each value as the kind it was inserted with;
    // the text column still leaves null and blob as they are.
    db.run("create table user(telephone, password text)");
    db.run("insert into user values (13800000000, 'pw')");
    db.run("insert into user values ('0138', null)");
    db.run("insert into user values (1.5, x'00')");
    const auto r = db.run("select * from user");
    ASSERT_EQ(r.kinds.size(), 3u);
    EXPECT_EQ(r.kinds[0], (std::vector<Kind>{Kind::Integer, Kind::Text}));
    EXPECT_EQ(r.kinds[1], (std::vector<Kind>{Kind::Text, Kind::Null}));
    EXPECT_EQ(r.kinds[2], (std::vector<Kind>{Kind::Real, Kind::Blob}));
    // Values come back as text whatever their kind, which is why kinds is needed to tell a number
    // from digits. The text '0138' keeps its leading zero.
    EXPECT_EQ(*r.rows[0][0], "13800000000");
    EXPECT_EQ(*r.rows[1][0], "0138");
}
