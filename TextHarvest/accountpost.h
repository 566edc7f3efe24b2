#pragma once
// The account service's endpoints as the recognition worker calls them
// directly: one blocking HTTP POST through the services' one HTTP helper.
//
// The request carries the JSON body as given, the header `token` and no
// Content-Type; certificates are checked and redirects are not followed, so
// the token reaches only the endpoint named in the endpoint table.
#include <QByteArray>
#include <QString>

namespace TextHarvest {

struct PostReply {
    long status = 0;
    QByteArray body;
};

// POSTs `body` to `url`. Raises common::Failure when no reply comes (no
// connection, a refused certificate, the time limit, ...), with libcurl's
// text; any HTTP status is a reply. A token holding a line break (or a NUL)
// is refused the same way, before anything is sent.
PostReply postAccount(const QString& url, const QString& token, const QByteArray& body, long timeoutMs = 15000);

}  // namespace TextHarvest
