#pragma once

#include <QByteArray>
#include <QString>

// The HTTP status server's password is only ever checked, so it is kept as a salted
// PBKDF2-HMAC-SHA256 hash, never in clear and never in a reversible form.
// Stored form: "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>".
namespace WebPassword {

// The password the server starts with on a fresh settings key.
inline constexpr char16_t kDefaultPassword[] = u"58261";
inline constexpr int kIterations = 100000;

// PBKDF2 with HMAC-SHA256 (RFC 8018); keyLength bytes of derived key.
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength);

// A new stored hash of password with a fresh random 16-byte salt.
QString hash(const QString& password, int iterations = kIterations);
// True when password matches the stored hash. The comparison takes the same time whatever the
// mismatch; a malformed stored text never matches.
bool verify(const QString& password, const QString& stored);
// True when stored has the form hash() gives.
bool isWellFormed(const QString& stored);
// The stored hash of the default password, with kIterations (a fixed text: no derivation).
QString defaultHash();

} // namespace WebPassword
