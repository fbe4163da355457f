// The tags of the HTML-formatted text: what each opening and closing tag does to the state.
#include <QPixmap>

#include "toolkit/htmltext/HTMLEngine_p.h"
#include "toolkit/htmltext/PictureContainer.h"
#include "toolkit/markup/HTMLMarkup.h"

using namespace Qt::Literals::StringLiterals;
using HTMLMarkup::attribute;
using HTMLMarkup::colorOf;

namespace HTMLEngine {

namespace {

    // The pixel step per list level, shared by the bullet position and the text start in listItem.
    constexpr int kListIndent = 12;

    int fontPoints(int size)
    {
        // Sizes 1 to 5 map to a small scale of points, so size 3 gives 12. Any other value is
        // taken as points itself, clamped to 1..400: size 20 stays 20, and 0 becomes 1.
        static const int kSizes[] = { 8, 10, 12, 14, 16 };
        if (size >= 1 && size <= 5)
            return kSizes[size - 1];
        return std::clamp(size, 1, 400);
    }

} // namespace

// Dispatch looks only at the upper-cased leading letters. c1 picks the tag family, and c2 (c3 for
// closing tags) picks the member; the rest of the name is not checked. Both passes run every tag,
// so font, list and anchor state match between Measure and Place. Colours and emitted items are
// mostly Place-only.
bool Engine::tag(Mode mode, const QString& tagText, Line& ln, int& w, bool& lineDone)
{
    const QString upper = tagText.toUpper();
    const bool place = mode == Mode::Place;
    // Indices past the end give a null QChar, so a short tag falls through every comparison
    // instead of reading past the string.
    auto at = [&](qsizetype i) { return i < upper.size() ? upper.at(i) : QChar(); };
    const QChar c1 = at(1);
    const QChar c2 = at(2);
    // Font changes go to a copy and are applied through setFont, which also drops the cached
    // metrics.
    QFont f = m_s.font;
    const bool drawColours = place && !m_p.colorLock;

    if (c1 != u'/') {
        switch (c1.unicode()) {
        case u'A':
            anchorStart(mode, tagText, upper, w);
            break;
        case u'B':
            if (c2 == u'>') {
                f.setBold(true);
                setFont(f);
            } else if (c2 == u'L') {
                // While blinking text is in its hidden phase, it is painted in the brush colour.
                if (!m_p.blinkVisible)
                    m_s.color = m_p.brushColor;
            } else if (c2 == u'O') {
                bodyTag(mode, tagText, upper);
            } else if (c2 == u'R') {
                // The measuring pass records the break once in the plain text; the placing pass
                // walks the same tag again but adds nothing.
                lineDone = true;
                if (!place)
                    m_r.plainText += u'\r';
            }
            break;
        case u'E':
            if (place)
                m_s.error = true;
            break;
        case u'F':
            fontTag(mode, upper);
            break;
        case u'H':
            // The colours are saved so that </HI> can restore them. Both halves act only while
            // placing, so measuring never changes these colours.
            if (c2 == u'I' && place) {
                m_s.hiSavedColor = m_s.color;
                m_s.hiSavedBrush = m_s.brush;
                m_s.brush = clHighlight;
                m_s.color = clHighlightText;
            } else if (c2 == u'R') {
                lineDone = true;
                if (place) {
                    THTMLItem rule;
                    rule.kind = THTMLItem::Rule;
                    // The rule sits one pixel below the band of the current line, taken from the
                    // measured line stored for the placing pass.
                    const int bottom
                        = m_lineTop + m_lineInfo.height + m_lineInfo.subExtra + m_lineInfo.supExtra;
                    rule.rect = QRect(m_p.rect.left(), bottom + 1, m_p.rect.width(), 1);
                    rule.color = clBlack;
                    push(rule);
                }
            }
            break;
        case u'I':
            if (c2 == u'>') {
                f.setItalic(true);
                setFont(f);
            } else if (c2 == u'N') {
                // The pen moves to at least X pixels from the line start. It never moves back, and
                // a missing or non-numeric X gives 0.
                const int x = attribute(upper, upper, u"X").toInt();
                if (w < x)
                    w = x;
            } else if (c2 == u'M') {
                // image may refuse the tag so that the line wraps. Its result is passed on, and
                // the caller then leaves the tag for the next line.
                return image(mode, tagText, upper, ln, w, lineDone);
            }
            break;
        case u'L':
            // line() clears m_liOnLine at the start of every line, so a line holds at most one
            // list item.
            if (m_liOnLine) {
                lineDone = true;
                return false; // the second item starts the next line
            }
            listItem(mode, w);
            break;
        case u'P':
            paragraphTag(mode, upper);
            break;
        case u'R':
            // The % keeps the angle within -359..359.
            m_s.angle = attribute(upper, upper, u"A").toInt() % 360;
            break;
        case u'S':
            if (c2 == u'>') {
                f.setStrikeOut(true);
                setFont(f);
            } else if (c2 == u'H') {
                m_s.shadow = true;
            } else if (upper == u"<SUB>") {
                m_s.sub = true;
            } else if (upper == u"<SUP>") {
                m_s.sup = true;
            }
            break;
        case u'U':
            if (c2 == u'>') {
                f.setUnderline(true);
                setFont(f);
            } else if (c2 == u'L') {
                // Opening a list also ends the line, so its items begin on a fresh line.
                ++m_s.listLevel;
                lineDone = true;
            }
            break;
        case u'Z':
            // line() skips hidden text entirely, so it takes no width and produces no items.
            m_s.hidden = true;
            break;
        default:
            break;
        }
        return true;
    }

    // A closing tag needs at least four characters, as in "</B>". Anything shorter is consumed
    // without effect.
    if (upper.size() < 4)
        return true;
    const QChar c3 = at(3);
    switch (c2.unicode()) {
    case u'A':
        anchorEnd(mode, w);
        break;
    case u'B':
        // Only </B> itself ends bold. A longer </B...> tag restores the font colour instead.
        if (c3 == u'>') {
            f.setBold(false);
            setFont(f);
        } else {
            m_s.color = m_p.fontColor;
        }
        break;
    case u'E':
        m_s.error = false;
        break;
    case u'F':
        // Family and size return to the caller's font, not to the font before the matching <FONT>,
        // so any </FONT> goes back to the base font however deep the nesting. The point size is
        // used when set; otherwise the pixel size is copied.
        f.setFamilies(m_p.font.families());
        f.setFamily(m_p.font.family());
        if (m_p.font.pointSize() > 0)
            f.setPointSize(m_p.font.pointSize());
        else
            f.setPixelSize(m_p.font.pixelSize());
        setFont(f);
        // The brush comes back from the one saved by the last <FONT> with BGCOLOR.
        if (drawColours) {
            m_s.color = m_p.fontColor;
            m_s.brush = m_s.fontSavedBrush;
        }
        break;
    case u'H':
        if (place) {
            m_s.color = m_s.hiSavedColor;
            m_s.brush = m_s.hiSavedBrush;
        }
        break;
    case u'I':
        f.setItalic(false); // also </IMG> and </IND>, as it always was
        setFont(f);
        break;
    case u'L':
        lineDone = true;
        break;
    case u'P':
        // While placing, this also stops the paragraph background that line() otherwise repeats at
        // the top of each later line.
        lineDone = true;
        if (place) {
            m_s.brush = m_s.paraSavedBrush;
            m_s.paraBackground = false;
        }
        break;
    case u'R':
        m_s.angle = 0;
        break;
    case u'S':
        // A closing tag starting "SU" clears both sub and sup. "SH" ends the shadow. Any other
        // </S...> ends strike-out.
        if (c3 == u'U') {
            m_s.sub = false;
            m_s.sup = false;
        } else if (c3 == u'H') {
            m_s.shadow = false;
        } else {
            f.setStrikeOut(false);
            setFont(f);
        }
        break;
    case u'U':
        // While a list is open, any </U...> other than </U> leaves one level. Otherwise the tag
        // ends underline.
        if (c3 != u'>' && m_s.listLevel > 0) {
            --m_s.listLevel;
        } else {
            f.setUnderline(false);
            setFont(f);
        }
        break;
    case u'Z':
        m_s.hidden = false;
        break;
    default:
        break;
    }
    return true;
}

// Anchors are numbered by order of appearance. run() restores the state before placing, so both
// passes see the same numbers. With hoverUnderline set, only the hovered anchor gets the underline
// and the anchor colours; without it, every anchor does.
void Engine::anchorStart(Mode, const QString& tagText, const QString&, int w)
{
    ++m_s.anchorCount;
    const bool hovered = m_s.anchorCount == m_p.hoverAnchor;
    if (!m_p.hoverUnderline || hovered) {
        QFont f = m_s.font;
        f.setUnderline(true);
        setFont(f);
        m_s.anchorSavedBrush = m_s.brush;
        m_s.anchorSavedColor = m_s.color;
        if (m_p.anchorBackground != clNone)
            m_s.brush = m_p.anchorBackground;
        if (m_p.anchorTextColor != clNone)
            m_s.color = m_p.anchorTextColor;
    }
    // The anchor colour applies unless colours are locked, or the hovered anchor has already taken
    // its own text colour above.
    if (!m_p.colorLock && !(m_p.hoverUnderline && hovered && m_p.anchorTextColor != clNone))
        m_s.color = m_p.anchorColor;
    m_s.anchorValue = HTMLMarkup::firstQuoted(tagText);
    m_s.inAnchor = true;
    // This is the pen position at the tag. line() resets it to 0 when an anchor continues onto a
    // new line.
    m_s.anchorStart = w;
}

void Engine::anchorEnd(Mode mode, int w)
{
    // Only what anchorStart applied is undone, using the same hovered test.
    const bool hovered = m_s.anchorCount == m_p.hoverAnchor;
    if (!m_p.hoverUnderline || hovered) {
        QFont f = m_s.font;
        f.setUnderline(false);
        setFont(f);
        m_s.brush = m_s.anchorSavedBrush;
        m_s.color = m_s.anchorSavedColor;
    }
    if (!m_p.colorLock)
        m_s.color = m_p.fontColor;
    if (mode == Mode::Place) {
        const int bandBottom = m_lineTop + m_lineInfo.height + m_lineInfo.subExtra + m_lineInfo.supExtra;
        // The rectangle is set once. It spans from anchorStart to the pen on the line where the
        // anchor closes, over the whole band height.
        if (m_r.anchorHit && m_r.anchorNumber == m_s.anchorCount && m_r.anchorRect.isNull())
            m_r.anchorRect
                = QRect(m_x + m_s.anchorStart, m_lineTop, w - m_s.anchorStart, bandBottom - m_lineTop);
        // The focus box is not produced during hit tests. It reaches from one text-line height
        // above the band bottom down to the band bottom less the image offset, and is a pixel
        // wider on each side.
        if (m_s.anchorCount == m_p.focusAnchor && !m_p.hitTest) {
            THTMLItem focus;
            focus.kind = THTMLItem::FocusRect;
            const int top = bandBottom - ghHeight();
            focus.rect = QRect(m_x + m_s.anchorStart - 1, top, w - m_s.anchorStart + 2,
                bandBottom - m_lineInfo.imageOffset - top);
            push(focus);
        }
    }
    m_s.inAnchor = false;
}

void Engine::fontTag(Mode mode, const QString& upper)
{
    bool found = false;
    QFont f = m_s.font;
    // The face is read from the upper-cased tag, so the family name is set in capitals.
    const QString face = attribute(upper, upper, u"FACE", &found);
    if (found && !face.isEmpty())
        f.setFamily(face);
    if (upper.contains(u"SIZE")) {
        // -1 means no number follows SIZE, and the size is left as it is. SIZE=4 gives 14 points.
        const int size = HTMLMarkup::numberAfter(upper, u"SIZE", -1);
        if (size != -1)
            f.setPointSize(fontPoints(size));
    }
    setFont(f);
    // The leading blank keeps the COLOR inside BGCOLOR from matching. The text colour changes in
    // both passes, but the brush changes only while placing.
    const QString color = attribute(upper, upper, u" COLOR", &found);
    if (found && !m_p.colorLock)
        m_s.color = colorOf(color);
    const QString bg = attribute(upper, upper, u"BGCOLOR", &found);
    if (found && mode == Mode::Place && !m_p.colorLock) {
        m_s.fontSavedBrush = m_s.brush;
        m_s.brush = colorOf(bg);
    }
}

void Engine::paragraphTag(Mode mode, const QString& upper)
{
    bool found = false;
    const QString align = attribute(upper, upper, u"ALIGN", &found);
    if (found) {
        // Later checks win, so an ALIGN value holding both LEFT and CENTER ends as Center.
        if (align.contains(u"RIGHT"))
            m_s.align = Align::Right;
        if (align.contains(u"LEFT"))
            m_s.align = Align::Left;
        if (align.contains(u"CENTER"))
            m_s.align = Align::Center;
    }
    const QString indent = attribute(upper, upper, u"INDENT", &found);
    // When no value is found, the number after the word is used. Both are clamped to ±100000,
    // which keeps the pen arithmetic in run() in range.
    if (found)
        m_s.indent = std::clamp(indent.toInt(), -100000, 100000);
    else if (upper.contains(u"INDENT"))
        m_s.indent = std::clamp(HTMLMarkup::numberAfter(upper, u"INDENT", 0), -100000, 100000);
    const QString bg = attribute(upper, upper, u"BGCOLOR", &found);
    // The colours are recorded in the state so that line() repeats the fill on each following line
    // until </P>, and the current line is filled now. A solid colour also becomes the text brush;
    // a gradient leaves the brush unchanged.
    if (found && mode == Mode::Place) {
        bool to = false;
        const QString bgTo = attribute(upper, upper, u"BGCOLORTO", &to);
        m_s.paraBackground = true;
        m_s.paraSavedBrush = m_s.brush;
        m_s.paraFrom = colorOf(bg);
        m_s.paraTo = to ? colorOf(bgTo) : clNone;
        if (!to)
            m_s.brush = m_s.paraFrom;
        THTMLItem fill;
        fill.kind = to ? THTMLItem::Gradient : THTMLItem::Fill;
        const int bottom = m_lineTop + m_lineInfo.height + m_lineInfo.subExtra + m_lineInfo.supExtra;
        fill.rect = QRect(m_p.rect.left(), m_lineTop, m_p.rect.width(), bottom - m_lineTop);
        fill.color = m_s.paraFrom;
        fill.color2 = m_s.paraTo;
        push(fill);
    }
}

void Engine::bodyTag(Mode mode, const QString& tagText, const QString& upper)
{
    // Body colours and the tiled background are for drawing only, so this tag does nothing while
    // measuring or under a colour lock.
    if (mode != Mode::Place || m_p.colorLock)
        return;
    bool found = false;
    // The picture name keeps its case: file systems and URLs are case-sensitive.
    const QString background = attribute(upper, tagText, u"BACKGROUND", &found);
    if (found) {
        QPoint offset;
        const QImage img = pictureFor(background, &offset);
        if (!img.isNull()) {
            THTMLItem tile;
            tile.kind = THTMLItem::Tile;
            tile.rect = m_p.rect;
            tile.image = img;
            push(tile);
        }
    }
    const QString bg = attribute(upper, upper, u"BGCOLOR", &found);
    if (!found)
        return;
    bool to = false;
    const QString bgTo = attribute(upper, upper, u"BGCOLORTO", &to);
    THTMLItem fill;
    fill.color = colorOf(bg);
    if (to) {
        bool hasDir = false;
        const QString dir = attribute(upper, upper, u"DIR", &hasDir);
        fill.kind = THTMLItem::Gradient;
        fill.color2 = colorOf(bgTo);
        // The gradient is horizontal unless DIR is given with a value other than H.
        fill.horizontal = !hasDir || dir == u"H";
        fill.rect = m_p.rect;
    } else {
        fill.kind = THTMLItem::Fill;
        // The solid fill reaches two pixels left of the rectangle, while the gradient keeps to it.
        fill.rect = m_p.rect.adjusted(-2, 0, 0, 0);
    }
    push(fill);
}

void Engine::listItem(Mode mode, int& w)
{
    m_liOnLine = true;
    // At level 2 the bullet sits at w + 12 and the text starts at w + 24, so the bullet takes the
    // last indent step. At level 0 the bullet would be at w - 12, and the pen does not move.
    const int bulletX = w + m_s.listLevel * kListIndent - kListIndent;
    w += m_s.listLevel * kListIndent;
    if (mode != Mode::Place || m_s.hidden)
        return;
    // The bullet: a dot on odd levels, "o" on even ones, in the current font (the classic
    // symbol font is not found on this desktop).
    THTMLItem bullet;
    bullet.kind = THTMLItem::Bullet;
    bullet.text = (m_s.listLevel % 2) ? u"\u2022"_s : u"o"_s;
    bullet.font = m_s.font;
    bullet.font.setUnderline(false);
    const QFontMetrics fm(bullet.font);
    // The bullet's bottom meets the baseline that text runs without sub- or superscript use.
    const int bottom = m_lineTop + m_lineInfo.supExtra + m_lineInfo.height - m_lineInfo.imageOffset;
    bullet.rect = QRect(m_x + bulletX, bottom - fm.height(), fm.horizontalAdvance(bullet.text), fm.height());
    bullet.ascent = fm.ascent();
    bullet.color = m_s.color;
    push(bullet);
}

QImage Engine::pictureFor(const QString& source, QPoint* offset)
{
    *offset = QPoint();
    const THTMLPicture* pic = nullptr;
    // A name without a colon is looked up in the picture collection, and one with "://" in the
    // picture cache. Any other name with a colon finds nothing.
    if (!source.contains(u':')) {
        if (m_p.pictures)
            pic = m_p.pictures->PictureByName(source);
    } else if (source.contains(u"://")) {
        if (m_p.pictureCache)
            pic = m_p.pictureCache->picture(source);
    }
    if (!pic || pic->Empty() || pic->Image().isNull())
        return {};
    // A valid frame rectangle shifts the drawn image by its top-left corner.
    if (pic->FrameRect().isValid())
        *offset = pic->FrameRect().topLeft();
    return pic->Image();
}

bool Engine::image(Mode mode, const QString& tagText, const QString& upper, Line& ln, int& w, bool& lineDone)
{
    // The count runs in both passes. Measure takes the increment back when it wraps, so the image
    // keeps the same number on its new line.
    ++m_s.imageCount;
    QString src = attribute(upper, tagText, u"SRC");
    bool hasAlt = false;
    const QString alt = attribute(upper, upper, u"ALT", &hasAlt);
    if (hasAlt && m_s.imageCount == m_r.hoverImage)
        src = alt;
    const QString usrc = src.toUpper();
    QImage img;
    QPoint offset;
    // The key is the source text as given. Null results are cached too, so a missing picture is
    // not searched again, and the cache stops growing at 64 entries.
    if (const auto cached = m_images.constFind(src); cached != m_images.constEnd()) {
        img = cached->image;
        offset = cached->offset;
    } else if (usrc.startsWith(u"IDX:")) {
        bool ok = false;
        // A non-numeric or out-of-range n gives no image.
        const int n = usrc.mid(4).toInt(&ok);
        if (ok && m_p.imageList && n >= 0 && n < m_p.imageList->size())
            img = m_p.imageList->at(n).toImage();
    } else if (usrc.startsWith(u"SSYS:") || usrc.startsWith(u"LSYS:")) {
        if (m_p.shellIcon)
            img = m_p.shellIcon(src.mid(5), usrc.startsWith(u'L'));
    } else {
        img = pictureFor(src, &offset);
    }
    if (m_images.size() < 64)
        m_images.insert(src, Found { img, offset });
    if (img.isNull())
        return true;
    QSize size = img.size();
    const int width = attribute(upper, upper, u"WIDTH").toInt();
    const int height = attribute(upper, upper, u"HEIGHT").toInt();
    // WIDTH and HEIGHT override the natural size only when both are at least 1, each capped at
    // 10000. Scaling then applies on top: 20 x 10 at scale 1.5 becomes 30 x 15.
    if (width >= 1 && height >= 1)
        size = QSize(std::min(width, 10000), std::min(height, 10000));
    if (m_p.scaled && m_p.imageScale > 0)
        size = QSize(int(size.width() * m_p.imageScale), int(size.height() * m_p.imageScale));
    if (mode == Mode::Measure) {
        // An image that would pass the right edge starts the next line, unless nothing else
        // stands on this one or the image is wider than the whole rectangle.
        if (w > 0 && m_p.rect.left() + 1 + w + size.width() > m_p.rect.left() + m_p.rect.width()
            && size.width() < m_p.rect.width()) {
            lineDone = true;
            --m_s.imageCount;
            return false;
        }
        const QRect at(m_p.rect.left() + 1 + w, m_lineTop, size.width(), size.height());
        // Hovering is tested while measuring, against a box placed at the line top, since the band
        // is not known yet.
        if (m_s.inAnchor && at.contains(m_p.hit))
            m_r.hoverImage = m_s.imageCount;
        w += size.width();
        ln.height = std::max(ln.height, size.height());
        const int gh = ghHeight();
        // A quoted TOP or MIDDLE value raises the text against the image. With a 40-pixel image
        // and 16-pixel text, TOP gives an offset of 24 and MIDDLE gives 12.
        if (upper.contains(u"\"TOP"))
            ln.imageOffset = ln.height - gh;
        else if (upper.contains(u"\"MIDDLE"))
            ln.imageOffset = (ln.height - gh) / 2;
        return true;
    }
    // The image stands on the baseline without the image offset, while text runs are raised by it.
    const int bottom = m_lineTop + m_lineInfo.supExtra + m_lineInfo.height;
    const QRect target(m_x + w, bottom - size.height(), size.width(), size.height());
    // A hit on an image inside an anchor reports that anchor, just as a hit on a text run does in
    // line().
    if (m_p.hitTest && m_s.inAnchor && target.contains(m_p.hit)) {
        m_r.anchorHit = true;
        m_r.anchorValue = m_s.anchorValue;
        m_r.anchorNumber = m_s.anchorCount;
    }
    THTMLItem item;
    item.kind = THTMLItem::Image;
    item.rect = target.translated(offset);
    item.image = img;
    push(item);
    w += size.width();
    return true;
}

} // namespace HTMLEngine
