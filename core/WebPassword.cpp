/*
 * Hashes and checks the web password with PBKDF2-HMAC-SHA256 from OpenSSL. A stored hash is four
 * '$'-separated fields: the scheme, the iteration count, and the Base64 salt and derived key. hash
 * makes a fresh 16-byte salt from the system generator and derives a 32-byte key. verify parses a
 * stored hash, derives a key again with the stored salt, iterations and key length, and compares
 * the two in constant time. isWellFormed runs only the parse.
 */
#include "core/WebPassword.h"

#include <QRandomGenerator>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>

using namespace Qt::StringLiterals;

namespace WebPassword {
namespace {

    constexpr int kSaltBytes = 16;
    constexpr int kKeyBytes = 32;
    // This caps the iteration count read from a stored hash, so a stored value cannot make a
    // single verify run for an unbounded time.
    constexpr int kMaxIterations = 10'000'000;
    const QString kScheme = u"pbkdf2-sha256"_s;

    bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
    {
        // Sizes are compared first. CRYPTO_memcmp then takes the same time wherever the bytes
        // differ.
        return a.size() == b.size()
            && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
    }

    struct Parsed {
        int iterations = 0;
        QByteArray salt;
        QByteArray key;
    };

    bool parse(const QString& stored, Parsed& out)
    {
        // Base64 never contains '$', so a well-formed hash splits into exactly four parts. Any
        // extra '$' gives five parts and is rejected.
        const QStringList parts = stored.split(u'$');
        if (parts.size() != 4 || parts[0] != kScheme)
            return false;
        bool ok = false;
        out.iterations = parts[1].toInt(&ok);
        // This rejects a count that is not a number, 0, a negative count, or anything above
        // 10,000,000.
        if (!ok || out.iterations < 1 || out.iterations > kMaxIterations)
            return false;
        const auto salt
            = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        const auto key
            = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // The salt must not be empty and the key must be 16 to 64 bytes, so verify never derives a
        // zero-length or oversized key.
        if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() < 16 || key.decoded.size() > 64)
            return false;
        out.salt = salt.decoded;
        out.key = key.decoded;
        return true;
    }

} // namespace

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength)
{
    QByteArray derived(keyLength, Qt::Uninitialized);
    // On any failure the result is an empty array. verify then compares it with a stored key of at
    // least 16 bytes and returns false.
    if (keyLength <= 0 || iterations < 1
        || PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
               reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
               iterations, EVP_sha256(), keyLength, reinterpret_cast<unsigned char*>(derived.data()))
            != 1)
        return {};
    return derived;
}

QString hash(const QString& password, int iterations)
{
    // 16 / 4 gives four 32-bit words, which fill exactly the 16 salt bytes.
    quint32 words[kSaltBytes / 4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray salt(reinterpret_cast<const char*>(words), sizeof words);
    const QByteArray key = pbkdf2Sha256(password.toUtf8(), salt, iterations, kKeyBytes);
    return kScheme + u'$' + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$'
        + QString::fromLatin1(key.toBase64());
}

bool verify(const QString& password, const QString& stored)
{
    Parsed parsed;
    if (!parse(stored, parsed))
        return false;
    const QByteArray key = pbkdf2Sha256(
        password.toUtf8(), parsed.salt, parsed.iterations, static_cast<int>(parsed.key.size()));
    return constantTimeEqual(key, parsed.key);
}

bool isWellFormed(const QString& stored)
{
    Parsed parsed;
    return parse(stored, parsed);
}

QString defaultHash()
{
    // Derived once, when the default was chosen, instead of at every start on a fresh settings key
    // (a derivation costs tens of milliseconds). A salt of its own per machine would protect nothing:
    // the password it hashes is the documented one, which anyone can try against any stored hash.
    return u"pbkdf2-sha256$100000$wmxRWEiacqnFbtha0Jea4w==$OSjzqr5YXSKxUWXkSffqrtPR/zY1CTR0U81eJaqYsQw="_s;
}

} // namespace WebPassword
