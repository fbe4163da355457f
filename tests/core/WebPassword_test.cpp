/*
 * Checks PBKDF2-HMAC-SHA256 against fixed vectors, then the stored-password text built on it,
 * whose '$'-separated fields are the scheme, round count, salt and key. hash draws a fresh salt on
 * each call, and verify succeeds only for the password that was hashed. isWellFormed and verify
 * both turn down any text with a field missing, extra or out of range.
 */
#include "core/WebPassword.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::StringLiterals;

// PBKDF2-HMAC-SHA256 test vectors of RFC 7914, section 11.
TEST(WebPassword, Rfc7914Vectors)
{
    EXPECT_EQ(WebPassword::pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
        QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                   "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    EXPECT_EQ(WebPassword::pbkdf2Sha256("Password", "NaCl", 80000, 64).toHex(),
        QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                   "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"));
}

// A key longer than the hash block is hashed first; a 20-byte output is a cut of the 32-byte block.
TEST(WebPassword, LongPasswordAndShortKey)
{
    const QByteArray longPassword(100, 'k');
    // SHA-256 gives 32 bytes per block, so a 32-byte key is a single block and a 20-byte request
    // is that block's first 20 bytes.
    const QByteArray full = WebPassword::pbkdf2Sha256(longPassword, "s", 2, 32);
    EXPECT_EQ(full.size(), 32);
    EXPECT_EQ(WebPassword::pbkdf2Sha256(longPassword, "s", 2, 20), full.left(20));
    // Both 100 and 101 bytes exceed the 64-byte HMAC block and are hashed first; the differing
    // keys show the whole password still counts.
    EXPECT_NE(WebPassword::pbkdf2Sha256(QByteArray(101, 'k'), "s", 2, 32), full);
}

TEST(WebPassword, HashVerifies)
{
    const QString stored = WebPassword::hash(u"s3cret pass"_s, 1000);
    EXPECT_TRUE(WebPassword::isWellFormed(stored));
    EXPECT_TRUE(WebPassword::verify(u"s3cret pass"_s, stored));
    EXPECT_FALSE(WebPassword::verify(u"s3cret pasS"_s, stored));
    EXPECT_FALSE(WebPassword::verify(u""_s, stored));
    // The stored text carries no part of the plain password.
    EXPECT_FALSE(stored.contains(u"s3cret"_s));
}

TEST(WebPassword, SaltMakesEachHashDifferent)
{
    // Each call draws its own salt, so equal passwords give different texts, yet each verifies
    // against its own.
    const QString a = WebPassword::hash(u"same"_s, 10);
    const QString b = WebPassword::hash(u"same"_s, 10);
    EXPECT_NE(a, b);
    EXPECT_TRUE(WebPassword::verify(u"same"_s, a));
    EXPECT_TRUE(WebPassword::verify(u"same"_s, b));
}

TEST(WebPassword, DefaultIsTheDocumentedPassword)
{
    const QString stored = WebPassword::defaultHash();
    EXPECT_TRUE(WebPassword::isWellFormed(stored));
    // The second '$' field is the round count, here the default kIterations.
    EXPECT_EQ(stored.section(u'$', 1, 1), QString::number(WebPassword::kIterations));
    EXPECT_TRUE(WebPassword::verify(QString::fromUtf16(WebPassword::kDefaultPassword), stored));
    EXPECT_TRUE(WebPassword::verify(u"58261"_s, stored));
    EXPECT_FALSE(WebPassword::verify(u"58262"_s, stored));
    EXPECT_FALSE(WebPassword::verify(QString(), stored));
}

TEST(WebPassword, MalformedStoredTextNeverMatches)
{
    // A well-formed text of five rounds, split so each case below can break one field and keep the
    // others: parts[2] is the salt, parts[3] the key.
    const QString good = WebPassword::hash(u""_s, 5);
    const QStringList parts = good.split(u'$');
    const QString cases[] = {
        u""_s,
        u"58261"_s,
        u"pbkdf2-sha256$5$$"_s,
        u"md5$5$"_s + parts[2] + u'$' + parts[3],
        u"pbkdf2-sha256$0$"_s + parts[2] + u'$' + parts[3],
        u"pbkdf2-sha256$-3$"_s + parts[2] + u'$' + parts[3],
        u"pbkdf2-sha256$x$"_s + parts[2] + u'$' + parts[3],
        u"pbkdf2-sha256$999999999$"_s + parts[2] + u'$' + parts[3],
        u"pbkdf2-sha256$5$!!!$"_s + parts[3],
        u"pbkdf2-sha256$5$"_s + parts[2] + u"$QUJD"_s, // a 3-byte key
        good + u"$extra"_s,
    };
    for (const QString& stored : cases) {
        EXPECT_FALSE(WebPassword::isWellFormed(stored)) << stored.toStdString();
        // verify is given the very password good was made from, so each false comes from the
        // broken field alone.
        EXPECT_FALSE(WebPassword::verify(u""_s, stored)) << stored.toStdString();
    }
    // The unaltered text does verify.
    EXPECT_TRUE(WebPassword::verify(u""_s, good));
}
