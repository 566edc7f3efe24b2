#include "accountpost.h"

#include "failure.h"
#include "httpcall.h"

namespace TextHarvest {

PostReply postAccount(const QString& url, const QString& token, const QByteArray& body, long timeoutMs) {
    // A line break in the token would add headers of the token's choosing.
    for (const QChar c : token)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            FOLVANE_FAIL(QStringLiteral("token中含有换行符，请求未发送"));
    pagekit::HttpOptions options;
    options.connectTimeoutMs = timeoutMs;
    options.timeoutMs = timeoutMs;
    options.followRedirects = false;  // the token goes only to the endpoint the table names
    const pagekit::HttpReply reply =
        pagekit::httpSend("POST", url, {{"token", token.toUtf8()}, {"Expect", QByteArray()}}, body, options);
    if (!reply.sent)
        FOLVANE_FAIL(reply.error);
    return PostReply{reply.status, reply.body};
}

}  // namespace TextHarvest
