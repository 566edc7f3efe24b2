#include "accountpost.h"

#include "failure.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace TextHarvest {

namespace {

size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, int(size * count));
    return size * count;
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

PostReply postAccount(const QString& url, const QString& token, const QByteArray& body, long timeoutMs) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    // libcurl sends header lines as given: a line break in the token would
    // add headers of the token's choosing.
    for (const QChar c : token)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            FOLVANE_FAIL(QStringLiteral("token中含有换行符，请求未发送"));

    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl)
        FOLVANE_FAIL(QStringLiteral("HTTP客户端无法启动"));
    std::unique_ptr<curl_slist, CurlFree> headers;
    for (const QByteArray& line : {QByteArray("token: ") + token.toUtf8(), QByteArray("Content-Type:"),
                                   QByteArray("Expect:")}) {
        curl_slist* more = curl_slist_append(headers.get(), line.constData());
        if (!more)
            FOLVANE_FAIL(QStringLiteral("HTTP客户端无法启动"));
        headers.release();
        headers.reset(more);
    }
    const QByteArray address = url.toUtf8();
    PostReply reply;
    char error[CURL_ERROR_SIZE] = {0};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
    const CURLcode done = curl_easy_perform(c);
    if (done != CURLE_OK)
        FOLVANE_FAIL(QString::fromUtf8(error[0] ? error : curl_easy_strerror(done)));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

}  // namespace TextHarvest
