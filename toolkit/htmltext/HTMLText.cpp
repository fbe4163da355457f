#include "toolkit/htmltext/HTMLText.h"

#include "toolkit/htmltext/HTMLEngine_p.h"
#include "toolkit/markup/HTMLMarkup.h"

// IMPLEMENTATION NOTES
// - Each line is laid out twice: the measuring pass consumes one line of the text and finds its
//   width, height, sub/superscript room and image offset; the state is then put back and the
//   placing pass walks the same characters again, this time knowing where the line goes
//   (alignment, band height), emitting trace items or testing the hit point.
// - Entities are replaced before the text is split at its tags, except &nbsp; &lt; &gt;, which
//   are decoded per run so that they can never start a tag.
// - A lone "&" is a mnemonic: hidden, underlining the next character; "&&" shows one "&".

namespace HTMLEngine {

namespace {

    // The text shown for a run and the index of its underlined character (-1 none).
    QString stripMnemonic(const QString& run, int* mnemonic)
    {
        *mnemonic = -1;
        if (!run.contains(u'&'))
            return run;
        QString out;
        out.reserve(run.size());
        for (qsizetype i = 0; i < run.size(); ++i) {
            if (run.at(i) == u'&') {
                if (i + 1 >= run.size())
                    break;
                if (run.at(i + 1) != u'&' && *mnemonic < 0)
                    *mnemonic = int(out.size());
                ++i;
            }
            out += run.at(i);
        }
        return out;
    }

} // namespace

Engine::Engine(const THTMLParams& params, THTMLResult& result)
    : m_p(params)
    , m_r(result)
    , m_fm(params.font)
{
    m_s.font = params.font;
    m_s.color = params.fontColor;
    m_s.brush = clNone;
}

const QFontMetrics& Engine::metrics()
{
    if (!m_fmValid) {
        m_fm = m_p.device ? QFontMetrics(m_s.font, const_cast<QPaintDevice*>(m_p.device))
                          : QFontMetrics(m_s.font);
        m_fmValid = true;
    }
    return m_fm;
}

void Engine::setFont(const QFont& font)
{
    m_s.font = font;
    m_fmValid = false;
}

void Engine::push(THTMLItem item)
{
    item.line = m_line;
    item.anchor = m_s.inAnchor ? m_s.anchorCount : 0;
    m_r.trace.push_back(std::move(item));
}

void Engine::run(const QString& text)
{
    m_text = HTMLMarkup::preprocess(text);
    const QRect& rect = m_p.rect;
    const int rectBottom = rect.top() + rect.height();
    int y = rect.top();
    if (m_text.isEmpty()) {
        m_r.height = ghHeight();
        return;
    }
    qsizetype pos = 0;
    while (pos < m_text.size()) {
        const int startHeight = ghHeight();
        const State saved = m_s;
        m_lineTop = y;
        Line ln = line(Mode::Measure, pos, m_text.size());
        if (ln.length <= 0)
            ln.length = 1; // never stall on a line that consumed nothing
        ln.height += m_p.lineSpacing;
        int x = rect.left() + 1;
        if (m_s.align == Align::Right) {
            if (rect.left() + rect.width() - ln.width > rect.left())
                x = rect.left() + rect.width() - ln.width;
        } else if (m_s.align == Align::Center) {
            const int d = (rect.width() - ln.width) / 2;
            if (d > 0)
                x = rect.left() + d;
        }
        x += m_s.indent;
        const int band = ln.height + ln.subExtra + ln.supExtra;
        if (!m_p.checkOnly) {
            m_s = saved;
            m_fmValid = false;
            m_x = x;
            m_lineInfo = ln;
            line(Mode::Place, pos, pos + ln.length);
        }
        pos += ln.length;
        m_r.width = std::max(m_r.width, ln.width);
        m_r.height += band;
        y += band;
        ++m_line;
        if (!m_p.checkOnly && y + startHeight > rectBottom)
            break;
    }
    m_r.lines = m_line;
}

Line Engine::line(Mode mode, qsizetype pos, qsizetype end)
{
    Line ln;
    ln.height = ghHeight();
    int w = 0;
    int blank = 0;
    bool lineDone = false;
    bool lastEndsBlank = false;
    m_liOnLine = false;
    if (m_s.inAnchor)
        m_s.anchorStart = 0;
    const bool place = mode == Mode::Place;
    const int bandBottom
        = place ? m_lineTop + m_lineInfo.height + m_lineInfo.subExtra + m_lineInfo.supExtra : 0;
    const int baseBottom = place ? m_lineTop + m_lineInfo.supExtra + m_lineInfo.height : 0;
    if (place && m_s.paraBackground) {
        THTMLItem fill;
        fill.kind = m_s.paraTo == clNone ? THTMLItem::Fill : THTMLItem::Gradient;
        fill.rect = QRect(m_p.rect.left(), m_lineTop, m_p.rect.width(), bandBottom - m_lineTop);
        fill.color = m_s.paraFrom;
        fill.color2 = m_s.paraTo;
        push(fill);
    }
    qsizetype i = pos;
    while (i < end && !lineDone) {
        // A run up to the next tag or, with word wrap, up to and including the next blank.
        const qsizetype lt = QStringView(m_text).mid(i, end - i).indexOf(u'<');
        qsizetype stop = lt < 0 ? end : i + lt;
        if (m_p.wordWrap) {
            // Only up to the tag: a text of tags without blanks must not be scanned again per run.
            const qsizetype sp = QStringView(m_text).mid(i, stop - i).indexOf(u' ');
            if (sp >= 0)
                stop = i + sp + 1;
        }
        if (stop > i) {
            if (m_s.hidden) {
                i = stop;
            } else {
                int mnemonic = -1;
                const QString shown
                    = stripMnemonic(HTMLMarkup::decodeRunEntities(m_text.mid(i, stop - i)), &mnemonic);
                const QFontMetrics& fm = metrics();
                const int rw = fm.horizontalAdvance(shown);
                const int rh = fm.height();
                if (mode == Mode::Measure && m_p.wordWrap) {
                    // A word split by tags stays whole: only a run after a blank may wrap.
                    const bool fits = w + rw < m_p.rect.width() || rw >= m_p.rect.width() || !lastEndsBlank;
                    if (!fits)
                        break;
                }
                i = stop;
                ln.height = std::max(ln.height, rh);
                if (m_s.sub)
                    ln.subExtra = std::max(ln.subExtra, rh / 4);
                if (m_s.sup)
                    ln.supExtra = std::max(ln.supExtra, rh / 4);
                if (mode == Mode::Measure) {
                    m_r.plainText += shown;
                } else {
                    int bottom = baseBottom - m_lineInfo.imageOffset;
                    if (m_s.sup)
                        bottom -= rh / 4;
                    if (m_s.sub)
                        bottom += rh / 4;
                    const int px = m_x + w;
                    const QRect runRect(px, bottom - rh, rw, rh);
                    if (m_s.inAnchor && m_s.anchorCount == m_p.focusAnchor)
                        m_r.focusAnchorText += shown;
                    if (m_p.hitTest && m_s.inAnchor && m_p.hit.x() >= px && m_p.hit.x() < px + rw
                        && m_p.hit.y() <= bandBottom - m_lineInfo.imageOffset
                        && m_p.hit.y() >= bandBottom - m_lineInfo.imageOffset - ghHeight()) {
                        m_r.anchorHit = true;
                        m_r.anchorValue = m_s.anchorValue;
                        m_r.anchorNumber = m_s.anchorCount;
                    }
                    THTMLItem item;
                    item.rect = runRect;
                    item.text = shown;
                    item.mnemonic = mnemonic;
                    item.font = m_s.font;
                    item.color = m_s.color;
                    item.color2 = m_s.brush;
                    item.angle = m_s.angle;
                    item.ascent = fm.ascent();
                    if (m_s.shadow) {
                        THTMLItem shadow = item;
                        shadow.kind = THTMLItem::Shadow;
                        shadow.rect.translate(m_p.shadowOffset, m_p.shadowOffset);
                        shadow.color = m_p.shadowColor;
                        shadow.color2 = clNone;
                        push(shadow);
                    }
                    push(item);
                    if (m_s.error) {
                        THTMLItem mark;
                        mark.kind = THTMLItem::ErrorMark;
                        const int left = px & ~1;
                        mark.rect = QRect(left, bottom - 1, px + rw - left, 3);
                        mark.color = clRed;
                        push(mark);
                    }
                }
                w += rw;
                lastEndsBlank = shown.endsWith(u' ');
                blank = lastEndsBlank ? fm.horizontalAdvance(u' ') : 0;
            }
        }
        if (i >= end || m_text.at(i) != u'<')
            continue;
        // A lone "<" at the very end ends the text.
        if (m_text.size() - i - 1 <= 2) {
            i = end;
            break;
        }
        qsizetype gt = m_text.indexOf(u'>', i);
        if (gt < 0 || gt >= end)
            gt = end - 1;
        const QString tagText = m_text.mid(i, gt - i + 1);
        if (!tag(mode, tagText, ln, w, lineDone))
            break;
        i = gt + 1;
    }
    ln.length = i - pos;
    ln.width = std::max(0, w - blank);
    return ln;
}

} // namespace HTMLEngine

THTMLResult LayoutHTMLText(const THTMLParams& params)
{
    THTMLResult result;
    HTMLEngine::Engine engine(params, result);
    engine.run(params.text);
    return result;
}
