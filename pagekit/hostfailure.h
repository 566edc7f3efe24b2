#pragma once
// What a page shows when a host operation fails: a host that cannot be
// reached reads as a network time-out, any other failure as its own text.
#include "functionobject.h"

#include <QString>

namespace pagekit {

// "与服务器连接超时!请确认网络是否通畅！" when the failure's text holds
// "套接字操作尝试一个无法连接的主机", else the text itself.
QString shownHostFailure(const QString& failureText);

// The failure of a host call on a page that has no entry to call it on
// (a page standing alone): HostError("未找到插件入口，无法连接服务器").
plinth::HostError noEntryFailure();

}  // namespace pagekit
