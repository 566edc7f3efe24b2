#pragma once
// A thin connection over SQLite for the stores of the system: every value is
// bound as a parameter, every value read back is a text or null.
#include "failure.h"

#include <QString>

#include <optional>
#include <vector>

struct sqlite3;

namespace sqlitedb {

using Value = std::optional<QString>;  // no value = SQL null
using Row = std::vector<Value>;

// A failure that SQLite reported, with its message.
class SqlError : public common::Failure {
public:
    using common::Failure::Failure;
};

// The storage class SQLite gave a value (a row's values are all texts).
enum class Kind { Null, Integer, Real, Text, Blob };

struct Result {
    std::vector<QString> columns;
    std::vector<Row> rows;
    std::vector<std::vector<Kind>> kinds;  // parallel to rows
};

class Connection {
public:
    // ReadOnly: an installation's file, never changed and never created.
    enum class Mode { OpenOnly, OpenOrCreate, ReadOnly };

    // Throws SqlError when the file cannot be opened (or, OpenOnly and
    // ReadOnly, is absent).
    Connection(const QString& path, Mode mode);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement with bound values; rows it yields are returned.
    Result run(const QString& sql, const std::vector<Value>& params = {});

    // Transactions: a change runs inside begin() ... commit(); rollback()
    // never throws and does nothing when no transaction is open.
    void begin();
    void commit();
    void rollback() noexcept;

private:
    sqlite3* db_ = nullptr;
    QString path_;
};

// The statement with its values, for diagnostic lines: "sql ('a', None)".
QString describe(const QString& sql, const std::vector<Value>& params);

}  // namespace sqlitedb
