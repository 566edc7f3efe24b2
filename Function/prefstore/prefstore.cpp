/*
 * Keeps named option rows, each with up to seven text values, in a small SQLite table. A save goes
 * through InsertDb, which has creatPrefstore build the file when it is absent, lets checkOrAdd put
 * in a row of that name and then updates its values. getOption is the way back, and answerText
 * turns its answer into one printable line. The calls share no state in memory beyond constants,
 * only the database file. A SQLite failure in a guarded change comes back as a value, while a
 * failure to open the database is thrown.
 */
#include "prefstore.h"

#include "osfile.h"
#include "pathjoin.h"
#include "pytext.h"
#include "textfile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace prefstore {

using sqlitedb::Connection;
using sqlitedb::Value;

const char* const kMissingStoreText = "保存dataOption路径不存在";

// The table has no key or unique constraint, so the database itself does not stop two rows with
// one name; checkOrAdd looks before it inserts. Column order matters too, because getOption reads
// "select *" by position.
static const char* const kCreateTable =
    "create table Useroption(name varchar(255) ,value1 varchar(260),value2 varchar(260),value3 varchar(260),"
    "value4 varchar(260),value5 varchar(260),value6 varchar(260),value7 varchar(260))";
static const char* const kCreateTableIfMissing =
    "CREATE TABLE IF NOT EXISTS Useroption(name varchar(255) ,value1 varchar(260),value2 varchar(260),"
    "value3 varchar(260),value4 varchar(260),value5 varchar(260),value6 varchar(260),value7 varchar(260))";
static const char* const kInsertName = "insert into Useroption(name) values(?)";

static QString databaseFolder() { return QStringLiteral("./database"); }

QString storePath() { return common::joinPath(databaseFolder(), QStringLiteral("userOption.db")); }

const QStringList& defaultNames() {
    static const QStringList names = {
        QStringLiteral("checkIndex"), QStringLiteral("makeDir"),  QStringLiteral("getGe"),
        QStringLiteral("OCR"),        QStringLiteral("JsonSql"),  QStringLiteral("SqlExcel"),
        QStringLiteral("move"),       QStringLiteral("checkFile"), QStringLiteral("splitName"),
        QStringLiteral("WordPdf"),    QStringLiteral("splitPdf"), QStringLiteral("Useroption"),
        QStringLiteral("Onload"),     QStringLiteral("Tablepath"),
    };
    return names;
}

// Tells only that something exists at the path, not that the table is in it.
static bool storeExists() { return QFileInfo::exists(storePath()); }

using common::printLine;

// One change in its own transaction: false when done, else the failure,
// traced to the error stream and rolled back.
static StoreResult guardedChange(Connection& db, const QString& sql, const std::vector<Value>& params) {
    printLine(sqlitedb::describe(sql, params));
    try {
        db.begin();
        db.run(sql, params);
        db.commit();
        return false;
    } catch (const StoreFailure& e) {
        common::printTrace(e);
        // begin() may itself have failed; rollback() then finds no open transaction and does
        // nothing.
        db.rollback();
        return e;
    }
}

OptionAnswer getOption(const QString& name) {
    // Tested before connecting, because OpenOnly throws for an absent file and the connection is
    // made outside the try, where a throw reaches the caller.
    if (!storeExists())
        return QString::fromUtf8(kMissingStoreText);
    Connection db(storePath(), Connection::Mode::OpenOnly);
    try {
        const auto result = db.run(QStringLiteral("select * from Useroption where name=?"), {name});
        std::vector<OptionRow> rows;
        for (const auto& r : result.rows) {
            OptionRow row;
            row.name = r.size() > 0 && r[0] ? *r[0] : QString();
            // Column 0 is the name, so values[0] comes from column 1 and values[6] from column 7.
            // A row with fewer columns leaves the remaining values null.
            for (size_t i = 0; i < 7 && i + 1 < r.size(); ++i)
                row.values[i] = r[i + 1];
            rows.push_back(std::move(row));
        }
        return rows;
    } catch (const StoreFailure& e) {
        db.rollback();
        return e;
    }
}

QString answerText(const OptionAnswer& answer) {
    if (const auto* text = std::get_if<QString>(&answer))
        return *text;
    if (const auto* failure = std::get_if<StoreFailure>(&answer))
        return failure->text();
    // Only the rows alternative can be left here, so std::get finds it. No matching row gives
    // "[]".
    QStringList rows;
    for (const OptionRow& row : std::get<std::vector<OptionRow>>(answer)) {
        QStringList values{common::reprText(row.name)};
        for (const auto& v : row.values)
            values << (v ? common::reprText(*v) : QStringLiteral("None"));
        rows << QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return QLatin1Char('[') + rows.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Columns beyond the values passed keep what they held. For example {"OCR", "D:/in", "2"} becomes
// "update Useroption set value1=?,value2=? where name=?", bound to D:/in, 2 and OCR in that order.
StoreResult InsertDb(const QStringList& Oldist) {
    if (Oldist.isEmpty())
        FOLVANE_FAIL(QStringLiteral("InsertDb: the option row has no name"));
    if (Oldist.size() > 8)
        FOLVANE_FAIL(QStringLiteral("InsertDb: an option row holds at most seven values, got %1").arg(Oldist.size() - 1));
    if (!storeExists())
        creatPrefstore();
    // The update below changes nothing when no row has the name, so the row has to exist first.
    checkOrAdd(Oldist.first());

    Connection db(storePath(), Connection::Mode::OpenOrCreate);
    QStringList sets;
    std::vector<Value> params;
    for (int i = 1; i < Oldist.size(); ++i) {
        sets << QStringLiteral("value%1=?").arg(i);
        params.emplace_back(Oldist.at(i));
    }
    params.emplace_back(Oldist.first());
    // With the name alone the statement has nothing to set and SQLite refuses it.
    const QString sql = QStringLiteral("update Useroption set ") + sets.join(QLatin1Char(',')) +
                        QStringLiteral(" where name=?");
    return guardedChange(db, sql, params);
}

// Gives the empty answer when a row of that name exists. Otherwise it adds one with the name
// alone, which leaves value1 to value7 null until an update sets them.
StoreResult checkOrAdd(const QString& name) {
    Connection db(storePath(), Connection::Mode::OpenOrCreate);
    // The lookup is not guarded: its failure reaches the caller.
    if (!db.run(QStringLiteral("select * from Useroption where name=?"), {name}).rows.empty())
        return std::monostate{};
    return guardedChange(db, QString::fromUtf8(kInsertName), {name});
}

StoreResult creatPrefstore() {
    if (storeExists())
        return std::monostate{};
    if (!QFileInfo::exists(databaseFolder()) && !QDir().mkdir(databaseFolder()))
        FOLVANE_FAIL(common::osErrorText(errno, databaseFolder()));
    // Another process may have made the file meanwhile: then keep its table.
    const bool raced = storeExists();
    Connection db(storePath(), Connection::Mode::OpenOrCreate);
    try {
        db.begin();
        db.run(QString::fromUtf8(raced ? kCreateTableIfMissing : kCreateTable));
        db.commit();
    } catch (const StoreFailure& e) {
        if (!raced)
            common::printTrace(e);
        db.rollback();
        return e;
    }
    // Works on a connection of its own, so the table must be committed by now: an uncommitted one
    // would be invisible to it and would hold the write lock.
    defaultData();
    return false;
}

// Each name is committed on its own, so a failure at the fifth leaves the first four stored; it
// ends the loop without a report. There is no lookup before the insert, so a second call would add
// the names again.
void defaultData() {
    Connection db(storePath(), Connection::Mode::OpenOrCreate);
    try {
        for (const QString& name : defaultNames()) {
            printLine(sqlitedb::describe(QString::fromUtf8(kInsertName), {name}));
            db.begin();
            db.run(QString::fromUtf8(kInsertName), {name});
            db.commit();
        }
    } catch (const StoreFailure&) {
        db.rollback();
    }
}

}  // namespace prefstore
