/*
 * Stores recognition results as rows of text in TB_OCR, in one of two databases: the one in the
 * working folder, which creat_tb and recreateTable start afresh, and the one beside the module or
 * in a given folder. insertRow writes on a connection its caller keeps open, while the other calls
 * open one for themselves and close it on return. The table has to exist before a row is added or
 * read, since the insert and read calls do not create it.
 */
#include "textvault.h"

#include "modulepath.h"
#include "numtext.h"
#include "osfile.h"
#include "pathjoin.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>


namespace textvault {

using sqlitedb::Connection;

// SQLite does not enforce the varchar lengths, so a text longer than 720 characters is stored
// whole.
static const char* const kCreateTable =
    "create table TB_OCR(filename varchar(255) ,OCRtxt varchar(720), n_page varchar(5), min_score varchar(50), "
    "avg_score varchar(50))";
// The results page's statement: a blank before ", OCRtxt" as well.
static const char* const kRecreateTable =
    "create table TB_OCR(filename varchar(255) , OCRtxt varchar(720), n_page varchar(5), min_score varchar(50), "
    "avg_score varchar(50))";
static const char* const kFileName = "txt_OCR.db";
static const char* const kWorkingFolder = "./database";

// Numbers become text here, at construction, so the insert binds texts alone. The constructors are
// not explicit, which lets one call mix numbers and strings.
Value::Value(int number) : text_(common::intText(number)) {}
Value::Value(int64_t number) : text_(common::intText(number)) {}
Value::Value(double number) : text_(common::floatText(number)) {}

QString moduleFolder() { return common::moduleFolderOf(reinterpret_cast<const void*>(&moduleFolder)); }

static QString besideModule(const QString& folder) {
    return common::joinPath(folder.isEmpty() ? moduleFolder() : folder, QString::fromUtf8(kFileName));
}

QString workingDbPath() { return common::joinPath(QString::fromUtf8(kWorkingFolder), QString::fromUtf8(kFileName)); }

void recreateTable() {
    // SQLite creates a missing file but not a missing folder, so this comes first.
    common::makeFolders(QString::fromUtf8(kWorkingFolder));
    const QString path = workingDbPath();
    if (QFileInfo(path).isFile() && !common::removeFile(path))
        FOLVANE_FAIL(common::osErrorText(errno, path));
    // The old table is gone by now, even if a later step throws. No catch is needed: the
    // connection's destructor rolls back.
    Connection db(path, Connection::Mode::OpenOrCreate);
    db.begin();
    db.run(QString::fromUtf8(kRecreateTable));
    db.commit();
}

// Call it with no transaction open on db: begin() would join that one and commit() would end it,
// along with the caller's earlier changes.
void insertRow(Connection& db, const QString& filename, const QString& OCRtxt, const QString& n_page,
               const QString& min_score, const QString& avg_score) {
    try {
        db.begin();
        db.run(QStringLiteral("insert into TB_OCR values (?, ?, ?, ?, ?)"),
               {filename, OCRtxt, n_page, min_score, avg_score});
        db.commit();
    } catch (...) {
        // The connection outlives this call, so a transaction left open here would be joined by
        // the next begin().
        db.rollback();
        throw;
    }
}

// Unlike recreateTable it does not make "./database"; without that folder the open throws.
std::optional<sqlitedb::SqlError> creat_tb() {
    const QString path = workingDbPath();
    if (QFileInfo::exists(path) && !common::removeFile(path))
        FOLVANE_FAIL(common::osErrorText(errno, path));
    Connection db(path, Connection::Mode::OpenOrCreate);
    try {
        db.begin();
        db.run(QString::fromUtf8(kCreateTable));
        db.commit();
        return std::nullopt;
    } catch (const sqlitedb::SqlError& e) {
        db.rollback();
        return e;
    }
}

void insert_one_data_TB_OCR(const Value& filename, const Value& OCRtxt, const Value& n_page, const Value& min_score,
                            const Value& avg_score, const QString& folder) {
    Connection db(besideModule(folder), Connection::Mode::OpenOrCreate);
    // If the insert throws, db goes out of scope and its destructor rolls back.
    db.begin();
    db.run(QStringLiteral("insert into TB_OCR (filename, OCRtxt, n_page, min_score, avg_score) values (?, ?, ?, ?, ?)"),
           {filename.text(), OCRtxt.text(), n_page.text(), min_score.text(), avg_score.text()});
    db.commit();
}

OcrTable get_df_from_sqlite_OCRtxt(const QString& folder) {
    Connection db(besideModule(folder), Connection::Mode::OpenOrCreate);
    const auto result = db.run(QStringLiteral("select * from TB_OCR;"));
    OcrTable table;
    // The column names are there even when the table has no rows.
    for (const QString& c : result.columns)
        table.columns << c;
    for (const auto& r : result.rows) {
        QStringList row;
        for (const auto& v : r)
            row << v.value_or(QString());
        table.rows.push_back(row);
    }
    return table;
}

}  // namespace textvault
