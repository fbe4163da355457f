#pragma once

#include <QString>

// File-name helpers of the extended controls.
namespace FileUtil {

// The path exists and is a directory.
bool DirExists(const QString& path);
// Some character of chars occurs in text.
bool HasAnyChar(const QString& chars, const QString& text);
// Not empty, none of < > " [ ] |, and the name after the last "/" holds no "\".
// Stricter than Linux needs: the file-name edits reject such names with "Invalid file name - %s".
bool ValidFileName(const QString& fileName);
// Linux has no short 8.3 names: both give the name itself when the file exists, else "".
QString ShortToLongFileName(const QString& fileName);
QString LongToShortFileName(const QString& fileName);

} // namespace FileUtil
