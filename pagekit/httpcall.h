#pragma once
// The account service's HTTP calls (the sign-in and the page workers' direct
// calls), the one place that speaks libcurl. A call blocks the calling
// thread (no event loop runs), keeps its time limits, checks certificates,
// and either follows redirects itself, so that the Authorization and Cookie
// headers never go to another host, or follows none. Nothing here prints,
// logs or keeps a header or a body.
#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace pagekit {

using HttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

struct HttpOptions {
    long connectTimeoutMs = 10000;
    long timeoutMs = 30000;
    bool followRedirects = true;
    // Followed only within the first address's scheme, host and port: a
    // body must not go where the caller did not send it.
    bool keepOrigin = false;
};

struct HttpReply {
    bool sent = false;  // false: no reply (unusable address, unreachable, out of time, too many redirects)
    QString error;      // why not, in libcurl's words
    int status = 0;
    QByteArray body;
    QByteArray contentType;  // the reply's Content-Type, empty when none
    QString refusedOrigin;   // keepOrigin: where a redirect not followed pointed (scheme://host:port)

    // The body as text, by the charset the reply declares, else UTF-8.
    QString text() const;
};

// Sends method ("GET" or "POST") to url with exactly these headers, in
// order, and body (POST only). No Content-Type is sent unless the headers
// name one; a header with an empty value is one libcurl would add and is
// left out ("Expect"). A header holding a line break or a NUL is not sent:
// nor is the request. Redirects, when followed, go like a browser's (303,
// and 301/302 after a POST, go on as a GET without body), at most 30 of
// them; on a change of scheme, host or port the Authorization and Cookie
// headers are dropped, or, with keepOrigin, the redirect is not followed.
// Not followed, a redirect is the reply.
HttpReply httpSend(const QByteArray& method, const QString& url, const HttpHeaders& headers,
                   const QByteArray& body = QByteArray(), const HttpOptions& options = HttpOptions());

}  // namespace pagekit
