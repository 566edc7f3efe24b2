/*
 * Turns a host failure's text into what a page shows, matching on a phrase inside it, and builds
 * the no-entry failure.
 */
#include "hostfailure.h"

namespace pagekit {

QString shownHostFailure(const QString& failureText) {
    if (failureText.contains(QStringLiteral("套接字操作尝试一个无法连接的主机")))
        return QStringLiteral("与服务器连接超时!请确认网络是否通畅！");
    return failureText;
}

plinth::HostError noEntryFailure() { return plinth::HostError(QStringLiteral("未找到插件入口，无法连接服务器")); }

}  // namespace pagekit
