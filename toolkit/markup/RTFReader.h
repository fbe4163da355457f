#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// The subset of RTF that rich-text list cells carry: font and colour tables, bold, italic,
// underline, strike-out, font, size, text and background colours, paragraphs with alignment,
// line breaks, tabs, hex and Unicode characters. Everything else (pictures, objects, style
// sheets, document info, unknown "\*" destinations) is skipped. Logic only: the result is a
// list of paragraphs of formatted runs that the cell painter turns into a text document.
namespace RTFReader {

struct Format {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int halfPoints = 0; // 0: the cell font's size
    QString fontName; // empty: the cell font
    bool hasColor = false;
    quint32 color = 0; // 0xRRGGBB
    bool hasBackground = false;
    quint32 background = 0; // 0xRRGGBB

    bool operator==(const Format&) const = default;
};

struct Run {
    QString text;
    Format format;
};

enum class Align { Left, Right, Center, Justify };

struct Paragraph {
    Align align = Align::Left;
    QList<Run> runs;
};

struct Document {
    QList<Paragraph> paragraphs;
    // The plain text, paragraphs separated by "\n".
    QString plainText() const;
};

// Reads an RTF text. Text that is not RTF gives its characters as one plain paragraph.
// Never fails; unbalanced groups and truncated control words end the text.
Document read(const QString& rtf);

} // namespace RTFReader
