/*
 * Provides string helpers for a file-name edit control. They quote and unquote names, test them,
 * split paths at '/', turn a "description|patterns|..." filter into name filters and lay out an
 * ellipsis glyph. linuxPattern turns "*.*" into "*", and patternSet compares pattern lists
 * case-folded as sets, ignoring order and repeats.
 */
#include "toolkit/extended/ToolEditCore.h"

#include <algorithm>
#include <limits>

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "toolkit/extended/CtlUtilsCore.h"

using namespace Qt::StringLiterals;

namespace ToolEdit {

namespace {

    // "*.*" matches every file.
    QString linuxPattern(const QString& pattern)
    {
        return pattern == u"*.*"_s ? u"*"_s : pattern;
    }

    QSet<QString> patternSet(const QStringList& patterns)
    {
        QSet<QString> set;
        for (const QString& p : patterns)
            set.insert(linuxPattern(p).toCaseFolded());
        return set;
    }

    QStringList splitPatterns(const QString& text, const QRegularExpression& separators)
    {
        QStringList patterns;
        for (const QString& part : text.split(separators, Qt::SkipEmptyParts))
            patterns.append(linuxPattern(part.trimmed()));
        return patterns;
    }

} // namespace

QString QuoteFileName(const QString& name)
{
    // Only names that contain a space and do not already start with a quote are wrapped.
    if (!name.contains(u' ') || name.startsWith(u'"'))
        return name;
    return u'"' + name + u'"';
}

bool FileExists(const QString& name)
{
    return !name.isEmpty() && QFileInfo::exists(name);
}

QString ClearFileName(const QString& text, const FileProbe& exists)
{
    // Text the probe reports as an existing file is kept whole. Otherwise the result is the first
    // word as CtlUtils::GetCmdLineWord reads it from position 0.
    if (exists && exists(text))
        return text;
    qsizetype pos = 0;
    return CtlUtils::GetCmdLineWord(text, pos, std::numeric_limits<qsizetype>::max());
}

QString typedFileName(const QString& text, const FileProbe& exists)
{
    // Only text that starts with a quote after trimming is cleaned; anything else is returned
    // untouched.
    return text.trimmed().startsWith(u'"') ? ClearFileName(text, exists) : text;
}

bool ValidEditFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QChar(0)) && !name.contains(u'"');
}

QString FolderPart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    // "/a/b" gives "/a", "/b" gives "/", and a name without a slash gives an empty folder.
    return slash == 0 ? u"/"_s : path.left(slash);
}

QString NamePart(const QString& path)
{
    // Without a slash lastIndexOf returns -1, so the whole path is the name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QStringList NameFiltersOf(const QString& filter)
{
    static const QRegularExpression semicolons(u";"_s);
    static const QRegularExpression listSeparators(u"[\\s,;]+"_s);
    static const QRegularExpression trailingList(u"^(.*?)\\s*\\(([^()]*)\\)\\s*$"_s);
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts are read as description/pattern pairs; a trailing unpaired description is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        const QStringList patterns = splitPatterns(parts.at(i + 1), semicolons);
        if (patterns.isEmpty())
            continue;
        const QString list = patterns.join(u' ');
        QString head = description;
        const QRegularExpressionMatch m = trailingList.match(description);
        // A description that already ends in its own pattern list loses that list, so it is not
        // shown twice. "Text (*.txt)" with "*.txt" gives "Text (*.txt)", and "All (*.*)" with
        // "*.*" gives "All (*)".
        if (m.hasMatch() && patternSet(splitPatterns(m.captured(2), listSeparators)) == patternSet(patterns))
            head = m.captured(1);
        if (head.isEmpty())
            filters.append(u'(' + list + u')');
        else
            filters.append(head + u" ("_s + list + u')');
    }
    return filters;
}

EllipsisGlyph EllipsisGeometry(int buttonWidth)
{
    EllipsisGlyph glyph;
    glyph.width = std::max(1, buttonWidth - 6);
    glyph.height = 4;
    // For a 20-pixel button: width 14, gap clamp(4, 1, 3) = 3 and x = (14 - 6 - 6) / 2 = 1. That
    // gives 2x2 dots at x 1, 6 and 11.
    const int gap = std::clamp((glyph.width - 6) / 2, 1, 3);
    const int x = (glyph.width - 6 - 2 * gap) / 2;
    for (int i = 0; i < 3; ++i)
        glyph.dots.append(QRect(x + i * (gap + 2), 1, 2, 2));
    return glyph;
}

} // namespace ToolEdit
