// bcrypt hashes: fresh salts, verification, and refusals of what bcrypt
// cannot take.
#include "passhash.h"

#include "failure.h"

#include <gtest/gtest.h>

using passhash::bcryptHash;
using passhash::bcryptMatches;

TEST(Passhash, EachHashHasAFreshSaltAndVerifies) {
    const QByteArray a = bcryptHash("s3cret-密码", 4);
    const QByteArray b = bcryptHash("s3cret-密码", 4);
    // The same password gives different hashes because of the salt, which is stored in the hash
    // and so is at hand when verifying.
    EXPECT_NE(a, b);
    for (const QByteArray& h : {a, b}) {
        EXPECT_TRUE(h.startsWith("$2b$04$")) << h.constData();
        EXPECT_EQ(h.size(), 60);
        EXPECT_TRUE(bcryptMatches("s3cret-密码", h));
        EXPECT_FALSE(bcryptMatches("s3cret-密", h));
    }
    // Without a cost argument the cost is 12, as the prefix shows.
    EXPECT_TRUE(bcryptHash("x").startsWith("$2b$12$"));
}

TEST(Passhash, MalformedHashesAndNulPasswordsAreRefused) {
    const QByteArray good = bcryptHash("pw", 4);
    for (const QByteArray& bad : {QByteArray(), QByteArray("pw"), QByteArray("$1$abc$def"), good.left(30),
                                  QByteArray("*0")})
        EXPECT_FALSE(bcryptMatches("pw", bad)) << bad.constData();
    // The explicit length keeps the NUL inside the QByteArray; bcrypt would end the password
    // there.
    EXPECT_THROW(bcryptHash(QByteArray("a\0b", 3), 4), common::Failure);
    // Cut at the NUL, this password would be "pw" and would match.
    EXPECT_FALSE(bcryptMatches(QByteArray("pw\0x", 4), good));
}
