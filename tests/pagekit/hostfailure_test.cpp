// The text a page shows for a failed host call.
#include "hostfailure.h"

#include <gtest/gtest.h>

using pagekit::shownHostFailure;

// The first text wraps the sentence in an error code and a full stop, the second is the sentence
// alone. Its opening words are not enough for a match, and an empty text stays empty.
TEST(ShownHostFailure, AnUnreachableHostReadsAsATimeOutOtherTextsAsThemselves) {
    const QString timeOut = QStringLiteral("与服务器连接超时!请确认网络是否通畅！");
    EXPECT_EQ(shownHostFailure(QStringLiteral("[WinError 10065] 套接字操作尝试一个无法连接的主机。")), timeOut);
    EXPECT_EQ(shownHostFailure(QStringLiteral("套接字操作尝试一个无法连接的主机")), timeOut);
    EXPECT_EQ(shownHostFailure(QStringLiteral("套接字操作")), QStringLiteral("套接字操作"));
    EXPECT_EQ(shownHostFailure(QString()), QString());
    EXPECT_EQ(pagekit::noEntryFailure().text(), QStringLiteral("未找到插件入口，无法连接服务器"));
}
