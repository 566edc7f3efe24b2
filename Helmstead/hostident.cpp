/*
 * Finds two values that name the computer on a network: a hardware address from Qt's interface
 * list and an IPv4 address from a lookup of the local host name. Both searches return the first
 * match and end in FOLVANE_FAIL when there is none. The lookup goes through QHostInfo on Windows
 * and through getaddrinfo elsewhere.
 */
#include "hostident.h"

#include "failure.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#ifndef Q_OS_WIN
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#endif

namespace helmstead {

// toHex() writes two digits per byte, so a byte of 10 becomes "0a".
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
#ifdef Q_OS_WIN
    const QHostInfo info = QHostInfo::fromName(name);
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
#else
    // The resolver itself: QHostInfo wants an application object, and would
    // warn on the console without one.
    addrinfo hints{};
    // With AF_INET each result's ai_addr is a sockaddr_in, which the cast below relies on.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.toLocal8Bit().constData(), nullptr, &hints, &found) == 0 && found) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        const bool ok = inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr;
        // The pointer used above reaches into this list, so the list is freed only after inet_ntop
        // has written the text.
        freeaddrinfo(found);
        if (ok)
            return QString::fromLatin1(text);
    }
#endif
    FOLVANE_FAIL(QStringLiteral("the host name does not resolve to an IPv4 address"));
}

}  // namespace helmstead
