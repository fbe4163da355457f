#include "toolkit/markup/RTFReader.h"

#include <QStringView>

// IMPLEMENTATION NOTES
// - One pass over the text with a stack of group states (format, paragraph alignment, skipped
//   destination, Unicode skip count). The stack depth is capped so that a text of nested
//   braces cannot exhaust memory; deeper groups share the capped state.
// - \'hh is a Windows-1252 byte (the \ansi character set these cells use).

namespace RTFReader {

namespace {

    // Groups deeper than this are counted in m_overflow instead of being pushed. Their closing
    // braces only count down, so their text writes into the deepest kept state.
    constexpr int kMaxDepth = 128;
    // Caps for both tables. Entries past the cap are dropped, and indices to them find nothing.
    constexpr int kMaxTableEntries = 1024;

    // Windows-1252 bytes 0x80-0x9F; 0 marks the bytes it leaves undefined.
    const char16_t kCp1252High[32] = {
        0x20AC,
        0,
        0x201A,
        0x0192,
        0x201E,
        0x2026,
        0x2020,
        0x2021,
        0x02C6,
        0x2030,
        0x0160,
        0x2039,
        0x0152,
        0,
        0x017D,
        0,
        0,
        0x2018,
        0x2019,
        0x201C,
        0x201D,
        0x2022,
        0x2013,
        0x2014,
        0x02DC,
        0x2122,
        0x0161,
        0x203A,
        0x0153,
        0,
        0x017E,
        0x0178,
    };

    // Bytes 0x80-0x9F go through the table. Other bytes below 0x100 equal their Unicode code
    // points, so \'e9 gives U+00E9. Undefined bytes become "?".
    QChar cp1252(int byte)
    {
        if (byte >= 0x80 && byte < 0xA0)
            return kCp1252High[byte - 0x80] ? QChar(kCp1252High[byte - 0x80]) : QChar(u'?');
        return QChar(char16_t(byte));
    }

    enum class Dest { Text, Skip, FontTable, ColorTable };

    struct State {
        Format format;
        Dest dest = Dest::Text;
        int fontIndex = -1;
        int unicodeSkip = 1;
    };

    class Reader {
    public:
        // m_s refers to the caller's text, so the Reader must not outlive it. Starting with one
        // empty paragraph keeps paragraphs.back() valid throughout.
        explicit Reader(const QString& text)
            : m_s(text)
        {
            m_doc.paragraphs.push_back(Paragraph());
        }

        Document run()
        {
            // This bottom state stands for the text outside any group. The text's own opening "{"
            // pushes a copy of it.
            m_stack.push_back(State());
            while (m_i < m_s.size()) {
                const QChar c = m_s.at(m_i);
                if (c == u'{') {
                    ++m_i;
                    if (m_stack.size() < kMaxDepth)
                        m_stack.push_back(m_stack.back());
                    else
                        ++m_overflow;
                } else if (c == u'}') {
                    ++m_i;
                    endGroup();
                    // The "}" that pops the bottom state ends reading; anything after it is
                    // ignored.
                    if (m_stack.isEmpty())
                        break;
                } else if (c == u'\\') {
                    controlWord();
                } else if (c == u'\r' || c == u'\n') {
                    // Raw line breaks are not text. Only \par, or a backslash before the break,
                    // starts a paragraph.
                    ++m_i;
                } else {
                    ++m_i;
                    character(c);
                }
            }
            // A font entry still open at the end, with no ";" or "}", is kept.
            flushTableEntry();
            // Drop a trailing empty paragraph left by a final \par.
            if (m_doc.paragraphs.size() > 1 && m_doc.paragraphs.back().runs.isEmpty())
                m_doc.paragraphs.pop_back();
            return std::move(m_doc);
        }

    private:
        State& st() { return m_stack.back(); }

        void endGroup()
        {
            // While groups beyond the cap are open, a "}" closes one of them and leaves the stack
            // alone.
            if (m_overflow > 0) {
                --m_overflow;
                return;
            }
            // A font entry whose ";" is missing is stored before its group's state is discarded.
            if (st().dest == Dest::FontTable)
                flushTableEntry();
            m_stack.pop_back();
        }

        void character(QChar c)
        {
            State& s = st();
            if (m_pendingSkip > 0) {
                --m_pendingSkip;
                return;
            }
            switch (s.dest) {
            case Dest::Skip:
                return;
            case Dest::ColorTable:
                if (c == u';') {
                    // A ";" closes one colour entry. An entry with no \red, \green or \blue (such
                    // as the table's leading ";") is stored as 0xFFFFFFFF, which setColor reads as
                    // no colour.
                    if (m_colors.size() < kMaxTableEntries)
                        m_colors.push_back(m_colorDefined ? m_color : 0xFFFFFFFFu);
                    m_color = 0;
                    m_colorDefined = false;
                }
                return;
            case Dest::FontTable:
                if (c == u';')
                    flushTableEntry();
                else if (m_fontName.size() < 256)
                    m_fontName += c;
                return;
            case Dest::Text:
                break;
            }
            QList<Run>& runs = m_doc.paragraphs.back().runs;
            // Adjacent characters with equal formats share one run, and any change of any Format
            // field, including fontName, starts a new run.
            if (!runs.isEmpty() && runs.back().format == s.format)
                runs.back().text += c;
            else
                runs.push_back(Run { QString(c), s.format });
        }

        void flushTableEntry()
        {
            // A name seen without a preceding \f index is dropped. Duplicate indices are all kept,
            // but fontName returns the first.
            if (m_fontIndex >= 0 && m_fonts.size() < kMaxTableEntries) {
                m_fonts.push_back({ m_fontIndex, m_fontName.trimmed() });
            }
            m_fontIndex = -1;
            m_fontName.clear();
        }

        void newParagraph()
        {
            // A new paragraph inherits the current paragraph's alignment. Only \pard resets it.
            const Align align = m_doc.paragraphs.back().align;
            m_doc.paragraphs.push_back(Paragraph());
            m_doc.paragraphs.back().align = align;
        }

        QString fontName(int index) const
        {
            // Linear search. An index not in the table gives an empty name, which Format reads as
            // the cell font.
            for (const auto& f : m_fonts) {
                if (f.first == index)
                    return f.second;
            }
            return {};
        }

        void controlWord()
        {
            ++m_i; // the backslash
            // A backslash at the very end of the text adds nothing.
            if (m_i >= m_s.size())
                return;
            const QChar c = m_s.at(m_i);
            // Any non-letter, or any non-ASCII letter, after the backslash is a one-character
            // control symbol.
            if (!c.isLetter() || c.unicode() > 127) {
                ++m_i;
                controlSymbol(c);
                return;
            }
            const qsizetype start = m_i;
            // Words are capped at 32 letters. A longer word is cut there, and its remaining
            // letters are read as text.
            while (
                m_i < m_s.size() && m_s.at(m_i).unicode() < 128 && m_s.at(m_i).isLetter() && m_i - start < 32)
                ++m_i;
            const QStringView word = QStringView(m_s).mid(start, m_i - start);
            bool hasParam = false;
            int param = 0;
            const qsizetype numStart = m_i;
            // The parameter is an optional "-" followed by digits, at most 10 characters together.
            if (m_i < m_s.size() && m_s.at(m_i) == u'-')
                ++m_i;
            while (m_i < m_s.size() && m_s.at(m_i).isDigit() && m_s.at(m_i).unicode() < 128
                && m_i - numStart < 10)
                ++m_i;
            // A lone "-" or a value beyond int makes toInt fail, and the word then counts as
            // having no parameter, so "\b-" acts as "\b".
            if (m_i > numStart) {
                bool ok = false;
                param = QStringView(m_s).mid(numStart, m_i - numStart).toInt(&ok);
                hasParam = ok;
            }
            // In "\b bold" the blank is consumed, so the text starts with "bold".
            if (m_i < m_s.size() && m_s.at(m_i) == u' ')
                ++m_i; // the delimiting blank belongs to the word
            apply(word, hasParam, param);
        }

        void controlSymbol(QChar c)
        {
            if (c == u'\'') {
                if (m_i + 2 <= m_s.size()) {
                    bool ok = false;
                    // Two hex digits. Invalid ones such as "\'zz" are still consumed but add
                    // nothing.
                    const int byte = QStringView(m_s).mid(m_i, 2).toInt(&ok, 16);
                    m_i += 2;
                    if (ok)
                        character(cp1252(byte));
                } else {
                    // Fewer than two characters left after \' ends the text.
                    m_i = m_s.size();
                }
            } else if (c == u'*') {
                // The destination is set on the group's own state, so "{\*\foo ...}" skips the
                // whole group and the parent's destination returns at "}".
                st().dest = Dest::Skip;
            } else if (c == u'~') {
                // \~ gives a no-break space and \_ a non-breaking hyphen.
                character(QChar(0x00A0));
            } else if (c == u'_') {
                character(QChar(0x2011));
            } else if (c == u'\\' || c == u'{' || c == u'}') {
                character(c);
            } else if (c == u'\r' || c == u'\n') {
                if (st().dest == Dest::Text && m_pendingSkip == 0)
                    newParagraph();
            }
        }

        void apply(QStringView w, bool hasParam, int param)
        {
            State& s = st();
            Format& f = s.format;
            const bool on = !hasParam || param != 0;
            if (w == u"fonttbl") {
                // Destinations change only the current group's state, so they end with that group.
                s.dest = Dest::FontTable;
            } else if (w == u"colortbl") {
                s.dest = Dest::ColorTable;
            } else if (w == u"stylesheet" || w == u"info" || w == u"pict" || w == u"object" || w == u"header"
                || w == u"footer" || w == u"listtable" || w == u"listoverridetable" || w == u"fldinst"
                || w == u"themedata" || w == u"colorschememapping" || w == u"latentstyles"
                || w == u"generator" || w == u"xmlnstbl" || w == u"rsidtbl") {
                s.dest = Dest::Skip;
            } else if (s.dest == Dest::ColorTable) {
                // Components are clamped to a byte, so "\red255\green128\blue0;" stores 0xFF8000.
                // Other words are ignored and do not mark the entry as defined.
                const quint32 v = quint32(std::clamp(param, 0, 255));
                if (w == u"red")
                    m_color = (m_color & 0x00FFFF) | (v << 16);
                else if (w == u"green")
                    m_color = (m_color & 0xFF00FF) | (v << 8);
                else if (w == u"blue")
                    m_color = (m_color & 0xFFFF00) | v;
                else
                    return;
                m_colorDefined = true;
            } else if (s.dest == Dest::FontTable) {
                // "\f1" in the font table starts entry 1, storing the previous entry first.
                if (w == u"f" && hasParam) {
                    flushTableEntry();
                    m_fontIndex = param;
                }
            } else if (s.dest == Dest::Skip) {
                // Inside skipped groups every word is ignored. Unknown words elsewhere fall
                // through all branches and change nothing.
                return;
            } else if (w == u"par") {
                newParagraph();
            } else if (w == u"line") {
                character(QChar(0x2028));
            } else if (w == u"tab") {
                character(u'\t');
            } else if (w == u"pard") {
                // \pard resets only the alignment; run formats stay.
                m_doc.paragraphs.back().align = Align::Left;
            } else if (w == u"ql" || w == u"qr" || w == u"qc" || w == u"qj") {
                // The alignment applies to the current paragraph even when it is set after that
                // paragraph's text.
                m_doc.paragraphs.back().align = w == u"qr"
                    ? Align::Right
                    : (w == u"qc" ? Align::Center : (w == u"qj" ? Align::Justify : Align::Left));
            } else if (w == u"plain") {
                f = Format();
            } else if (w == u"b") {
                f.bold = on;
            } else if (w == u"i") {
                f.italic = on;
            } else if (w == u"ul") {
                f.underline = on;
            } else if (w == u"ulnone") {
                f.underline = false;
            } else if (w == u"strike") {
                f.strike = on;
            } else if (w == u"fs" && hasParam) {
                f.halfPoints = std::clamp(param, 0, 2000);
            } else if (w == u"f" && hasParam) {
                // Uses the font table read so far. An index read before its table gives an empty
                // name.
                f.fontName = fontName(param);
            } else if (w == u"cf" && hasParam) {
                setColor(param, &f.hasColor, &f.color);
            } else if ((w == u"cb" || w == u"highlight") && hasParam) {
                setColor(param, &f.hasBackground, &f.background);
            } else if (w == u"uc" && hasParam) {
                s.unicodeSkip = std::clamp(param, 0, 8);
            } else if (w == u"u" && hasParam) {
                const int code = param < 0 ? param + 65536 : param;
                character(QChar(char16_t(code & 0xFFFF)));
                m_pendingSkip = s.unicodeSkip;
            }
        }

        void setColor(int index, bool* has, quint32* color) const
        {
            // Index 0 is the "auto" colour: the cell's own.
            if (index <= 0 || index >= m_colors.size() || m_colors.at(index) == 0xFFFFFFFFu) {
                *has = false;
                return;
            }
            *has = true;
            *color = m_colors.at(index);
        }

        const QString& m_s;
        qsizetype m_i = 0;
        QList<State> m_stack;
        int m_overflow = 0;
        int m_pendingSkip = 0;
        QList<std::pair<int, QString>> m_fonts;
        int m_fontIndex = -1;
        QString m_fontName;
        QList<quint32> m_colors;
        quint32 m_color = 0;
        bool m_colorDefined = false;
        Document m_doc;
    };

} // namespace

// Paragraphs are joined by "\n". \line stays as U+2028 and \tab as a tab character.
QString Document::plainText() const
{
    QString out;
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        if (p > 0)
            out += u'\n';
        for (const Run& r : paragraphs.at(p).runs)
            out += r.text;
    }
    return out;
}

Document read(const QString& rtf)
{
    // Anything not starting with "{\" becomes one run in the default format. An empty text gives
    // one empty paragraph.
    if (!rtf.startsWith(u"{\\")) {
        Document doc;
        doc.paragraphs.push_back(Paragraph());
        if (!rtf.isEmpty())
            doc.paragraphs.back().runs.push_back(Run { rtf, Format() });
        return doc;
    }
    return Reader(rtf).run();
}

} // namespace RTFReader
