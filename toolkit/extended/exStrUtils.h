#pragma once

#include <QByteArray>
#include <QString>

// Word and character routines of the extended controls, and the XOR-and-hex text codec shared by
// the string holder and the stored values of the form storage.
// All functions are pure.
namespace exStrUtils {

// Every occurrence of search, left to right, without overlap ("aaa", "aa" -> one replacement).
// An empty search returns the text unchanged.
QString ReplaceStr(const QString& text, const QString& search, const QString& replacement);
// The text without any occurrence of ch.
QString DelChars(const QString& text, QChar ch);

// Words are runs of characters that are not in delimiters.
int WordCount(const QString& text, const QString& delimiters);
// 1-based start of word n (n from 1); 0 when there is none.
int WordPosition(int n, const QString& text, const QString& delimiters);
// Word n (from 1), or empty when there is none.
QString ExtractWord(int n, const QString& text, const QString& delimiters);

// XOR-and-hex encoding on the UTF-8 bytes of text and key: each byte, XORed with the key byte at
// (index mod key length) when the key is not empty, as two lower-case hex digits.
// Obfuscation only: it protects nothing and must never hold a secret.
QString XorEncode(const QString& key, const QString& text);
// The reverse: pairs of hex digits (either case); a pair that is not hex counts as 32; the key is
// applied to every pair, that 32 included; a trailing odd character is ignored. The bytes are read
// back as UTF-8. Output has exactly floor(len/2) bytes.
QByteArray XorDecodeBytes(const QString& key, const QString& text);
QString XorDecode(const QString& key, const QString& text);
// The older stored form: each character XORed with the key character at the same index (key
// repeating), on UTF-16 code units; an empty key leaves the text as it is.
QString XorString(const QString& key, const QString& text);

} // namespace exStrUtils
