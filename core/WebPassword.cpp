#include "core/WebPassword.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace WebPassword {
namespace {

constexpr int kBlock = 64; // SHA-256 block size
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kMaxIterations = 10'000'000;
const QString kScheme = u"pbkdf2-sha256"_s;

// HMAC-SHA256 with the key's inner and outer pads prepared once (RFC 2104).
class Hmac final {
public:
    explicit Hmac(QByteArray key)
    {
        if (key.size() > kBlock)
            key = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
        key.resize(kBlock, '\0');
        m_inner = key;
        m_outer = key;
        for (int i = 0; i < kBlock; ++i) {
            m_inner[i] = static_cast<char>(m_inner[i] ^ 0x36);
            m_outer[i] = static_cast<char>(m_outer[i] ^ 0x5c);
        }
    }
    QByteArray mac(const QByteArray& message)
    {
        m_hash.reset();
        m_hash.addData(m_inner);
        m_hash.addData(message);
        const QByteArray inner = m_hash.result();
        m_hash.reset();
        m_hash.addData(m_outer);
        m_hash.addData(inner);
        return m_hash.result();
    }

private:
    QByteArray m_inner;
    QByteArray m_outer;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool parse(const QString& stored, Parsed& out)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    out.iterations = parts[1].toInt(&ok);
    if (!ok || out.iterations < 1 || out.iterations > kMaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() < 16 || key.decoded.size() > 64)
        return false;
    out.salt = salt.decoded;
    out.key = key.decoded;
    return true;
}

} // namespace

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength)
{
    Hmac hmac(password);
    QByteArray derived;
    derived.reserve(keyLength);
    for (quint32 block = 1; derived.size() < keyLength; ++block) {
        QByteArray message = salt;
        message.append(static_cast<char>(block >> 24));
        message.append(static_cast<char>(block >> 16));
        message.append(static_cast<char>(block >> 8));
        message.append(static_cast<char>(block));
        QByteArray u = hmac.mac(message);
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            u = hmac.mac(u);
            for (qsizetype j = 0; j < t.size(); ++j)
                t[j] = static_cast<char>(t[j] ^ u[j]);
        }
        derived.append(t);
    }
    derived.truncate(keyLength);
    return derived;
}

QString hash(const QString& password, int iterations)
{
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
    const QByteArray key = pbkdf2Sha256(password.toUtf8(), parsed.salt, parsed.iterations,
                                        static_cast<int>(parsed.key.size()));
    return constantTimeEqual(key, parsed.key);
}

bool isWellFormed(const QString& stored)
{
    Parsed parsed;
    return parse(stored, parsed);
}

QString defaultHash()
{
    // Derived once per run: every fresh settings key of this process shares it.
    static const QString stored = hash(QString::fromUtf16(kDefaultPassword));
    return stored;
}

} // namespace WebPassword
