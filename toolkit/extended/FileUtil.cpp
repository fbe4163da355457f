/*
 * Answers file-name questions for the extended controls. Existence and directory checks go through
 * std::filesystem with an error_code, so a failed lookup gives false instead of throwing. The name
 * checks are plain character scans over the text.
 */
#include "toolkit/extended/FileUtil.h"

#include <filesystem>
#include <system_error>

namespace FileUtil {

namespace {

    bool exists(const QString& name)
    {
        if (name.isEmpty())
            return false;
        std::error_code ec;
        // With the error_code overload, an error such as denied access yields false rather than an
        // exception.
        return std::filesystem::exists(std::filesystem::path(name.toStdString()), ec);
    }

} // namespace

bool DirExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(path.toStdString()), ec);
}

bool HasAnyChar(const QString& chars, const QString& text)
{
    for (QChar c : chars) {
        if (text.contains(c))
            return true;
    }
    return false;
}

bool ValidFileName(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    if (HasAnyChar(QStringLiteral("<>\"[]|"), fileName))
        return false;
    // When the name has no '/', lastIndexOf gives -1, so mid(0) checks the whole name.
    const QString namePart = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    return !namePart.contains(QLatin1Char('\\'));
}

QString ShortToLongFileName(const QString& fileName)
{
    // Both directions give the same result: the name unchanged if it exists, else an empty string.
    return exists(fileName) ? fileName : QString();
}

QString LongToShortFileName(const QString& fileName)
{
    return exists(fileName) ? fileName : QString();
}

} // namespace FileUtil
