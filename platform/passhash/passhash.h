#pragma once
// bcrypt password hashes ("$2b$", a new random salt each time), the way the
// account service expects the sign-in's password field. The password and
// its hash are secrets: nothing here prints or keeps them.
#include <QByteArray>

namespace passhash {

// The cost factor of new hashes (2^12 rounds, the usual default).
inline constexpr int kCost = 12;

// A new bcrypt hash of the password, with a fresh salt from the system's
// random source. Throws common::Failure when no salt or hash can be made
// (e.g. a password holding a NUL byte, which bcrypt cannot take).
QByteArray bcryptHash(const QByteArray& password, int cost = kCost);

// True when hash is a bcrypt hash of the password; false for anything
// else, malformed hashes included. Never throws.
bool bcryptMatches(const QByteArray& password, const QByteArray& hash) noexcept;

}  // namespace passhash
