/*
 * Looks service addresses up in a read-only SQLite table and derives that table's path from a
 * module's folder text.
 */
#include "endpoints.h"

#include "pathjoin.h"

namespace pagekit {

std::vector<sqlitedb::Row> get_url(const QString& urlName, const QString& urldb) {
    sqlitedb::Connection db(urldb, sqlitedb::Connection::Mode::ReadOnly);
    return db.run(QStringLiteral("select * from urldb where url_name = ?"), {urlName}).rows;
}

QString urldbPathFor(const QString& moduleFolder) {
    const QString piece = moduleFolder.section(QLatin1Char('/'), -1);
    QString folder = moduleFolder;
    // The piece is empty when the text is empty or ends in "/". Replacing an empty piece would
    // insert "database" between all characters, so the whole folder becomes "database" instead.
    if (piece.isEmpty())
        folder = QStringLiteral("database");
    else
        folder.replace(piece, QStringLiteral("database"));
    return common::joinPath(folder, QStringLiteral("url.db"));
}

}  // namespace pagekit
