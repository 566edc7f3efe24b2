// What the pages share with the main window: the endpoint lookup, the path
// of the endpoint table a worker derives, and the way from a page to the host.
#include "MainWinSignals.h"
#include "endpoints.h"

#include "entryplugin.h"
#include "pathjoin.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using pagekit::get_url;
using pagekit::urldbPathFor;

static QString makeUrlDb(const QTemporaryDir& dir) {
    const QString path = dir.filePath("url.db");
    sqlitedb::Connection db(path, sqlitedb::Connection::Mode::OpenOrCreate);
    db.run("create table urldb(url_name text, url text, note text)");
    db.run("insert into urldb values ('login_url', 'http://first', 'a')");
    db.run("insert into urldb values ('FunList', 'http://list', null)");
    db.run("insert into urldb values ('login_url', 'http://second', 'b')");
    return path;
}

TEST(GetUrl, EveryMatchingRowInStoredOrderWithAllColumns) {
    QTemporaryDir dir;
    const QString path = makeUrlDb(dir);
    const auto rows = get_url("login_url", path);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(*rows[0][1], "http://first");
    EXPECT_EQ(*rows[1][1], "http://second");
    EXPECT_EQ(rows[0].size(), 3u);
    EXPECT_FALSE(get_url("FunList", path)[0][2].has_value());
    EXPECT_TRUE(get_url("commit", path).empty());
    // The key is a bound value: a quote in it is just a character.
    EXPECT_TRUE(get_url("x' or '1'='1", path).empty());
}

TEST(GetUrl, AMissingFileOrTableFailsAndNothingIsCreated) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("url.db");
    EXPECT_THROW(get_url("login_url", missing), sqlitedb::SqlError);
    EXPECT_FALSE(QFileInfo::exists(missing));
    {
        sqlitedb::Connection db(dir.filePath("other.db"), sqlitedb::Connection::Mode::OpenOrCreate);
        db.run("create table user(a, b)");
    }
    EXPECT_THROW(get_url("login_url", dir.filePath("other.db")), sqlitedb::SqlError);
}

TEST(UrldbPath, TheFoldersLastPieceBecomesDatabase) {
    struct Case {
        const char* folder;
        const char* folderPart;
    } cases[] = {
        {"D:/plug/TextHarvest", "D:/plug/database"},
        {"/opt/folvane/DividerHunt", "/opt/folvane/database"},
        {"D:\\plug\\TextHarvest", "database"},      // no "/": relative to the working folder
        {"/a/lib/x/lib", "/a/database/x/database"},  // every occurrence of the piece
        {"", "database"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(urldbPathFor(QString::fromUtf8(c.folder)),
                  common::joinPath(QString::fromUtf8(c.folderPart), "url.db"))
            << c.folder;
}

namespace {
class Entry : public QWidget, public plinth::FunctionObject {};
}  // namespace

TEST(MainWinSignals, APageReachesTheHostThroughItsMainWindow) {
    int argc = 1;
    char arg0[] = "base_test";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    Entry entry;
    pagekit::MainWinSignals main(&entry);
    EXPECT_EQ(main.communication, &entry);
    EXPECT_EQ(main.parentWidget(), &entry);
    EXPECT_EQ(pagekit::mainWinOf(&main), &main);
    EXPECT_EQ(pagekit::entryOf(&main), static_cast<plinth::FunctionObject*>(&entry));
    // A page that stands alone has neither.
    QWidget plain;
    EXPECT_EQ(pagekit::mainWinOf(&plain), nullptr);
    EXPECT_EQ(pagekit::entryOf(&plain), nullptr);
    EXPECT_EQ(pagekit::entryOf(nullptr), nullptr);
    pagekit::MainWinSignals orphan;
    EXPECT_EQ(pagekit::entryOf(&orphan), nullptr);
}
