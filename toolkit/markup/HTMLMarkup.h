#pragma once

#include <QString>

#include "framework/Colors.h"

// The small HTML dialect of list cells, headers and hints: the text routines that need no
// painting (colour values, the pre-processing of a text before layout, tag attributes, plain
// text and the mapping between visible and raw positions). Positions are 1-based, as the
// list's users count them.
namespace HTMLMarkup {

// A colour value of the dialect: "#RRGGBB" (any case) or a colour name such as "clRed" or
// "clBtnFace" (any case). Anything else is black.
TColor colorOf(const QString& value);

// The symbol entities (&amp; &quot; &sect; &permil; &reg; &copy; &para; &trade; &euro;) replaced,
// in any case, until none is left ("&amp;amp;" gives "&&&"), in time linear in the text.
QString replaceEntities(const QString& text);

// The entity and line-break pre-processing done once per text before it is laid out:
// entities (any case, repeated until none is left), the first "<#" quirk, line feeds removed
// and carriage returns turned into <BR>.
QString preprocess(const QString& text);

// The run entities decoded after a text has been split at its tags: &nbsp; &lt; &gt;.
QString decodeRunEntities(QString run);

// The value of an attribute in a tag: the text between the first pair of double quotes after
// the attribute's name (searched in upperTag). The value is cut from caseTag (the same tag in
// its own case, or upperTag itself). Empty and found=false when the name or the quotes are missing.
QString attribute(const QString& upperTag, const QString& caseTag, QStringView name, bool* found = nullptr);
// The first double-quoted text of a tag, empty when there is none.
QString firstQuoted(const QString& tag);
// The number after the first "=" that follows the name (SIZE=3 or SIZE="3"); fallback when none.
int numberAfter(const QString& upperTag, QStringView name, int fallback);

// The text with every "<" ... ">" run removed (entities stay).
QString HTMLTextToPlain(const QString& text);
// The raw position of the n-th visible character (characters inside tags are not counted);
// length + 1 for the position just past the last visible one, 0 beyond that or for n < 1.
int VisiblePosition(const QString& text, int n);
// The visible position (1-based) of find in the visible text after the visible offset
// (0: from the start); 0 when not found.
int FindVisibleText(const QString& text, const QString& find, bool caseSensitive, int offset = 0);
// Every occurrence of find in the visible text wrapped in <tag> ... </tag>.
QString MarkVisibleText(const QString& text, const QString& find, bool caseSensitive, const QString& tag);

} // namespace HTMLMarkup
