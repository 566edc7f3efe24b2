#include "hostident.h"

#include "failure.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace helmstead {

QString macDigits(const QByteArray& address) { return QString::fromLatin1(address.toHex()).toLower(); }

QString macText() {
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // Qt gives "AA:BB:CC:DD:EE:FF"; other adapter kinds give longer or no addresses.
        const QByteArray raw = QByteArray::fromHex(nic.hardwareAddress().remove(QLatin1Char(':')).toLatin1());
        if (raw.size() == 6 && raw != QByteArray(6, '\0'))
            return macDigits(raw);
    }
    FOLVANE_FAIL(QStringLiteral("no network adapter with a hardware address"));
}

QString hostIpv4() {
    const QString name = QHostInfo::localHostName();
    const QHostInfo info = QHostInfo::fromName(name);
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    FOLVANE_FAIL(QStringLiteral("the host name does not resolve to an IPv4 address"));
}

}  // namespace helmstead
