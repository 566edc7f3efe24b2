/*
 * Makes and checks bcrypt hashes with the system's crypt library; both functions turn down NUL
 * characters, run crypt_r on a CryptState of their own and accept only a result with a bcrypt
 * prefix.
 */
#include "passhash.h"

#include "failure.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace passhash {

namespace {

// crypt_r's state is large (about 32 KiB): keep it off the stack, and wipe
// it so no copy of the password outlives the call.
struct CryptState {
    CryptState() : data(new crypt_data) { std::memset(data.get(), 0, sizeof(crypt_data)); }
    // A plain memset just before the memory is freed may be optimised away; explicit_bzero is not.
    // The member is freed only after this body has run.
    ~CryptState() { explicit_bzero(data.get(), sizeof(crypt_data)); }
    std::unique_ptr<crypt_data> data;
};

// crypt_r can report failure by a null pointer or by a short text starting with "*", so a non-null
// result alone proves nothing.
bool isBcrypt(const char* text) {
    return text && (std::strncmp(text, "$2b$", 4) == 0 || std::strncmp(text, "$2a$", 4) == 0 ||
                    std::strncmp(text, "$2y$", 4) == 0);
}

}  // namespace

QByteArray bcryptHash(const QByteArray& password, int cost) {
    // crypt_r reads up to the first NUL, so "ab\0cd" would get the same hash as "ab".
    if (password.contains('\0'))
        FOLVANE_FAIL(QStringLiteral("bcrypt cannot hash a password holding a NUL character"));
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // The null pointer with length 0 makes the library fetch the random bytes itself.
    if (!crypt_gensalt_rn("$2b$", static_cast<unsigned long>(cost), nullptr, 0, salt, int(sizeof salt)))
        FOLVANE_FAIL(QStringLiteral("no bcrypt salt could be made"));
    CryptState state;
    const char* hash = crypt_r(password.constData(), salt, state.data.get());
    if (!isBcrypt(hash))
        FOLVANE_FAIL(QStringLiteral("no bcrypt hash could be made"));
    // Copies the text out, since hash points into state, which is wiped on return.
    return QByteArray(hash);
}

bool bcryptMatches(const QByteArray& password, const QByteArray& hash) noexcept {
    if (!isBcrypt(hash.constData()) || password.contains('\0') || hash.contains('\0'))
        return false;
    CryptState state;
    // The stored hash serves as the setting: crypt_r takes the variant, cost and salt from its
    // start, so the same password gives the same text again.
    const char* again = crypt_r(password.constData(), hash.constData(), state.data.get());
    return isBcrypt(again) && hash == again;
}

}  // namespace passhash
