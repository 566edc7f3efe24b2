#pragma once
// How the sign-in names this computer to the account service.
#include <QString>

namespace helmstead {

// The hardware address of the first network adapter that is up, is not a
// loopback and has a non-zero address, as 12 lower-case hex digits without
// separators. Throws common::Failure when there is none.
QString macText();

// Twelve lower-case hex digits of a raw 48-bit address, leading zeros kept.
QString macDigits(const QByteArray& address);

// The first IPv4 address a lookup of the computer's own host name gives,
// in dotted-decimal form. Throws common::Failure when the name does not
// resolve to one.
QString hostIpv4();

}  // namespace helmstead
