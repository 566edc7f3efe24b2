/*
 * Sends blocking HTTP requests through libcurl, one easy handle for each hop. httpSend runs the
 * redirect loop and calls sendOnce for a single exchange; an empty `location` in the returned Hop
 * means the reply is final. Between hops httpSend decides which headers, method and body go on,
 * which is why libcurl's own redirect following stays off. The hops of one call share no
 * connection or cookies.
 */
#include "httpcall.h"

#include <QTextCodec>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace pagekit {

namespace {

// curl_global_init must have run before a handle is made; call_once makes concurrent first calls
// wait for it.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// May run several times for one reply, so it appends. libcurl aborts the transfer when the
// returned count differs from the bytes it handed over.
size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, int(size * count));
    return size * count;
}

// Frees the handle and the header list on every return path. libcurl doesn't copy the list, so it
// has to live until the transfer is over.
struct Easy {
    CURL* handle = curl_easy_init();
    curl_slist* headers = nullptr;
    ~Easy() {
        curl_slist_free_all(headers);
        if (handle)
            curl_easy_cleanup(handle);
    }
};

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool breaksHeader(const QByteArray& text) {
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

bool headerIs(const QByteArray& name, const char* wanted) { return name.compare(wanted, Qt::CaseInsensitive) == 0; }

struct Hop {
    HttpReply reply;
    QString location;  // set on a redirect
};

Hop sendOnce(const QByteArray& method, const QString& url, const HttpHeaders& headers, const QByteArray& body,
             const HttpOptions& options) {
    Hop hop;
    Easy easy;
    if (!easy.handle)
        return hop;
    CURL* h = easy.handle;
    bool namesContentType = false;
    for (const auto& [name, value] : headers) {
        // A line break would end the header and start others of the peer's choosing.
        if (breaksHeader(name) || breaksHeader(value)) {
            hop.reply.error = QStringLiteral("a header holds a line break; the request was not sent");
            return hop;
        }
        namesContentType = namesContentType || headerIs(name, "Content-Type");
        // "Name:" with nothing after the colon tells libcurl to leave out the header it would add
        // itself; it does not send an empty one.
        easy.headers = curl_slist_append(easy.headers,
                                         QByteArray(value.isEmpty() ? name + ":" : name + ": " + value).constData());
    }
    if (!namesContentType)  // libcurl would add one to a POST
        easy.headers = curl_slist_append(easy.headers, "Content-Type:");
    const QByteArray target = url.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, target.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for time-outs, which is needed when calls run on several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options.timeoutMs);
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, easy.headers);
    if (method == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // libcurl keeps only the pointer, so body must stay unchanged until the transfer ends. The
        // explicit size lets a body contain NUL bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop.reply.body);
    if (const CURLcode done = curl_easy_perform(h); done != CURLE_OK) {
        // A transfer that breaks off may have delivered part of the body; it is dropped, so a
        // failed reply carries only its error.
        hop.reply.body.clear();
        hop.reply.error = QString::fromUtf8(error[0] ? error : curl_easy_strerror(done));
        return hop;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* type = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type);
    char* next = nullptr;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next);
    hop.reply.sent = true;
    hop.reply.status = int(status);
    hop.reply.contentType = type ? QByteArray(type) : QByteArray();
    // Without followRedirects `location` stays empty, and httpSend returns the redirect itself as
    // the reply.
    if (next && options.followRedirects && (status == 301 || status == 302 || status == 303 || status == 307 || status == 308))
        hop.location = QString::fromUtf8(next);
    return hop;
}

}  // namespace

QString HttpReply::text() const {
    QTextCodec* codec = nullptr;
    // Lower-casing serves the search only; the name is cut from the original text. "text/html;
    // charset=GBK; x=1" gives "GBK; x=1", then "GBK". An unknown name gives no codec and falls
    // back to UTF-8.
    const int at = contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray name = contentType.mid(at + 8);
        const int end = name.indexOf(';');
        if (end >= 0)
            name.truncate(end);
        codec = QTextCodec::codecForName(name.trimmed().replace('"', ""));
    }
    if (!codec)
        codec = QTextCodec::codecForName("UTF-8");
    return codec->toUnicode(body);
}

HttpReply httpSend(const QByteArray& method, const QString& url, const HttpHeaders& headers, const QByteArray& body,
                   const HttpOptions& options) {
    initCurlOnce();
    QByteArray verb = method;
    QByteArray payload = body;
    HttpHeaders sending = headers;
    QUrl at(url);
    // Hop 0 is the request itself, so up to 31 requests go out: the first and 30 redirects. A
    // redirect in the 31st reply ends in the error below.
    for (int hops = 0; hops <= 30; ++hops) {
        Hop hop = sendOnce(verb, at.toString(QUrl::FullyEncoded), sending, payload, options);
        if (hop.location.isEmpty())
            return hop.reply;
        const QUrl next = at.resolved(QUrl(hop.location));
        const bool elsewhere = !sameOrigin(at, next);
        // With keepOrigin `at` never leaves the first address's origin, so comparing with the
        // current address is enough.
        if (options.keepOrigin && elsewhere) {
            hop.reply.refusedOrigin = next.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                                                    QUrl::RemoveFragment);
            return hop.reply;
        }
        if (elsewhere) {
            HttpHeaders kept;
            for (const auto& h : sending)
                if (!headerIs(h.first, "Authorization") && !headerIs(h.first, "Cookie"))
                    kept.push_back(h);
            // Headers dropped here stay dropped for the later hops, even if one leads back to the
            // first host.
            sending = kept;
        }
        const int status = hop.reply.status;
        // 307 and 308 fall through, so they repeat the same method with the same body.
        if (status == 303 || ((status == 301 || status == 302) && verb == "POST")) {
            verb = "GET";
            payload.clear();
        }
        at = next;
    }
    HttpReply tooMany;
    tooMany.error = QStringLiteral("Maximum (30) redirects followed");
    return tooMany;
}

}  // namespace pagekit
