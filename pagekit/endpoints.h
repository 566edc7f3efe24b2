#pragma once
// The endpoint table "url.db" (table urldb: url_name, then the address) that
// the installation provides. The sign-in and the page workers look their
// service addresses up in it; nothing in the system writes it.
#include "sqlitedb.h"

#include <QString>

#include <vector>

namespace pagekit {

// Every row of urldb whose url_name equals urlName (bound, never spliced
// into the statement), all columns, in the order SQLite gives them; none
// when the key is absent. The file is opened read-only: a missing file, or
// one without the table, raises sqlitedb::SqlError.
std::vector<sqlitedb::Row> get_url(const QString& urlName, const QString& urldb);

// The path of "url.db" a page worker derives from its module's folder: the
// folder's last "/"-piece replaced, wherever it occurs in the folder text,
// by "database", then "url.db" joined with the platform's separator.
// "D:/plug/TextHarvest" gives "D:/plug/database" + "url.db"; a folder text
// without "/" gives "database" + "url.db" (relative to the working folder).
QString urldbPathFor(const QString& moduleFolder);

}  // namespace pagekit
