#pragma once
// The option store: the folders and numbers each page restores when it is
// built, one row per page in "database/userOption.db" under the working
// folder. Every call opens and closes its own connection.
#include "sqlitedb.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace prefstore {

// One row of Useroption: the name, then value1 to value7 (null kept apart
// from the empty text).
struct OptionRow {
    QString name;
    std::array<std::optional<QString>, 7> values;
};

// A failure the store caught and hands back instead of raising.
using StoreFailure = sqlitedb::SqlError;

// The answer of getOption: the matching rows, the message text when the
// store file is missing, or the caught failure of the query.
using OptionAnswer = std::variant<std::vector<OptionRow>, QString, StoreFailure>;

// The answer of the writing calls: an empty value (nothing to do), false
// (done), or the caught failure.
using StoreResult = std::variant<std::monostate, bool, StoreFailure>;

extern const char* const kMissingStoreText;  // "保存dataOption路径不存在"

// "./database" joined with "userOption.db".
QString storePath();

OptionAnswer getOption(const QString& name);
// The answer as a diagnostic line shows it: the rows as
// "[('SqlExcel', 'D:/out', '3', None, ...)]", the message text, or the
// failure's text.
QString answerText(const OptionAnswer& answer);
// Oldist: the row's name, then one to seven values for value1, value2, ...
// More than seven values is a failure raised to the caller.
StoreResult InsertDb(const QStringList& Oldist);
StoreResult checkOrAdd(const QString& name);
StoreResult creatPrefstore();
void defaultData();

// The fourteen names the store file is created with, in order.
const QStringList& defaultNames();

}  // namespace prefstore
