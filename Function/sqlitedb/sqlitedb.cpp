/*
 * Wraps one SQLite handle for its whole life: the constructor opens it or throws, run() carries
 * one statement from preparation to its last row, and the destructor undoes an unfinished
 * transaction before closing. The transaction calls keep no flag of their own but ask SQLite
 * whether one is open, so they stay right even when SQLite has ended it by itself. Errors surface
 * as SqlError, except in rollback(), which ignores them.
 */
#include "sqlitedb.h"

#include "pytext.h"
#include "textfile.h"

#include <QByteArray>
#include <QStringList>

#include <sqlite3.h>

namespace sqlitedb {

// A macro, so that __FILE__ and __LINE__ name the place of the failure.
#define SQL_FAIL(text) throw SqlError((text), __FILE__, __LINE__)

Connection::Connection(const QString& path, Mode mode) : path_(path) {
    const int flags = mode == Mode::ReadOnly       ? SQLITE_OPEN_READONLY
                      : mode == Mode::OpenOrCreate ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                   : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails; it carries the message and
        // must still be closed. The destructor does not run for a constructor that throws, so that
        // happens here.
        const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        SQL_FAIL(QStringLiteral("unable to open database file '%1': %2").arg(path, msg));
    }
    // Waits up to five seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
}

Connection::~Connection() {
    rollback();
    sqlite3_close(db_);
}

Result Connection::run(const QString& sql, const std::vector<Value>& params) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        SQL_FAIL(QString::fromUtf8(sqlite3_errmsg(db_)));
    // Finalizes the statement on return and on every throw below; sqlite3_close would refuse to
    // close with a statement left over.
    struct Finalize {
        sqlite3_stmt* s;
        ~Finalize() { sqlite3_finalize(s); }
    } finalize{stmt};

    // SQLite would quietly read an unbound parameter as null, so a wrong count is refused before
    // anything runs.
    if (int(params.size()) != sqlite3_bind_parameter_count(stmt))
        SQL_FAIL(QStringLiteral("Incorrect number of bindings supplied. The current statement uses %1, and there are %2 supplied.")
                     .arg(sqlite3_bind_parameter_count(stmt))
                     .arg(params.size()));
    for (size_t i = 0; i < params.size(); ++i) {
        int rc;
        if (params[i]) {
            const QByteArray v = params[i]->toUtf8();
            // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, since v is
            // gone at the end of this block.
            rc = sqlite3_bind_text(stmt, int(i + 1), v.constData(), int(v.size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(stmt, int(i + 1));
        }
        if (rc != SQLITE_OK)
            SQL_FAIL(QString::fromUtf8(sqlite3_errmsg(db_)));
    }

    Result result;
    const int ncol = sqlite3_column_count(stmt);
    for (int c = 0; c < ncol; ++c)
        result.columns.push_back(QString::fromUtf8(sqlite3_column_name(stmt, c)));
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            SQL_FAIL(QString::fromUtf8(sqlite3_errmsg(db_)));
        Row row;
        std::vector<Kind> kinds;
        row.reserve(size_t(ncol));
        kinds.reserve(size_t(ncol));
        for (int c = 0; c < ncol; ++c) {
            // Read before the text is fetched: sqlite3_column_text may convert the value, after
            // which its type is no longer defined. An integer 3 thus yields the text "3" with
            // Kind::Integer.
            const int type = sqlite3_column_type(stmt, c);
            kinds.push_back(type == SQLITE_INTEGER ? Kind::Integer
                            : type == SQLITE_FLOAT ? Kind::Real
                            : type == SQLITE_TEXT  ? Kind::Text
                            : type == SQLITE_BLOB  ? Kind::Blob
                                                   : Kind::Null);
            if (type == SQLITE_NULL) {
                row.emplace_back();
            } else {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row.emplace_back(common::utf8Text(p, sqlite3_column_bytes(stmt, c)));
            }
        }
        result.rows.push_back(std::move(row));
        result.kinds.push_back(std::move(kinds));
    }
    return result;
}

// Autocommit is on exactly while no transaction is open. A begin() inside an open transaction
// therefore joins it, and the first commit() ends the whole.
void Connection::begin() {
    if (sqlite3_get_autocommit(db_))
        run(QStringLiteral("BEGIN"));
}

void Connection::commit() {
    if (!sqlite3_get_autocommit(db_))
        run(QStringLiteral("COMMIT"));
}

void Connection::rollback() noexcept {
    // Uses sqlite3_exec and not run(), which could throw out of a noexcept function.
    if (db_ && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

QString describe(const QString& sql, const std::vector<Value>& params) {
    QStringList parts;
    for (const Value& v : params)
        parts << (v ? common::reprText(*v) : QStringLiteral("None"));
    return sql + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace sqlitedb
