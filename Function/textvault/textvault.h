#pragma once
// The recognition text table TB_OCR of "txt_OCR.db": a fresh table in the
// working folder's "./database", and a writer and reader of the table that
// lies beside this module. The results page loads the working folder's table
// through workingDbPath, recreateTable and insertRow.
#include "sqlitedb.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <optional>

namespace textvault {

// A whole table: column names as the database gives them, rows of texts
// (a stored null reads as the empty text).
struct OcrTable {
    QStringList columns;
    QVector<QStringList> rows;
};

// One value to store: every column holds its text form (numbers as their
// shortest decimal text).
class Value {
public:
    Value(const QString& text) : text_(text) {}
    Value(const char* text) : text_(QString::fromUtf8(text)) {}
    Value(int number);
    Value(int64_t number);
    Value(double number);
    const QString& text() const { return text_; }

private:
    QString text_;
};

// The folder that holds this module's library file.
QString moduleFolder();

// Deletes "./database/txt_OCR.db" when present and creates the empty table.
// Returns the caught failure when the table statement fails; no value on
// success. A file that cannot be deleted or opened raises.
std::optional<sqlitedb::SqlError> creat_tb();

// "./database" joined with "txt_OCR.db": the table the results page loads
// and the index table page reads.
QString workingDbPath();

// Makes "./database" when missing, deletes the old file (a file only: a
// folder of that name stays and makes the open fail) and creates the empty
// TB_OCR. Every failure raises; a file that cannot be deleted stays as it was.
void recreateTable();

// Adds one row to TB_OCR on `db`, the five texts bound in table order, in a
// transaction of its own (rolled back when the insert or commit fails).
void insertRow(sqlitedb::Connection& db, const QString& filename, const QString& OCRtxt, const QString& n_page,
               const QString& min_score, const QString& avg_score);

// Adds one row to TB_OCR in the database beside the module (or in `folder`).
void insert_one_data_TB_OCR(const Value& filename, const Value& OCRtxt, const Value& n_page, const Value& min_score,
                            const Value& avg_score, const QString& folder = QString());

// The whole TB_OCR beside the module (or in `folder`), in stored order.
OcrTable get_df_from_sqlite_OCRtxt(const QString& folder = QString());

}  // namespace textvault
