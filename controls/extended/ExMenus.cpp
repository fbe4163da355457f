/*
 * Makes a QMenu draw its own items: a per-menu proxy style passes QMenu's item measuring and
 * drawing for the action just prepared in initStyleOption() to MeasureItem() and DrawMenuItem()
 * while owner drawing is on. Item data rides on QAction dynamic properties. Each menu joins a
 * process-wide list in its constructor and leaves it in its destructor. Popup() raises OnPopup,
 * rechecks whether owner drawing is needed, then places the menu by its alignment and runs it
 * modally. paintEvent() lets QMenu paint, then adds the left margin strip beside the items.
 */
#include "controls/extended/ExMenus.h"

#include <cmath>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "controls/extended/ExConst.h"
#include "framework/AppHint.h"

// The per-menu style: answers QMenu's item measuring and drawing with the menu's own, for the
// action QMenu has just prepared through initStyleOption().
class TExMenuStyle final : public QProxyStyle {
public:
    // The style is the menu's child, so it is deleted with the menu and m_menu stays valid for its
    // whole life.
    explicit TExMenuStyle(TExPopupMenu* menu)
        : m_menu(menu)
    {
        setParent(menu);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
        const QWidget* widget) const override
    {
        // Relies on QMenu calling initStyleOption() for an item just before measuring or drawing
        // it, so m_current names that item; other widgets, and this menu while owner drawing is
        // off, get the base style.
        if (type == CT_MenuItem && widget == m_menu && m_menu->m_ownerDraw && m_menu->m_current)
            return m_menu->MeasureItem(m_menu->m_current);
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        if (element == CE_MenuItem && widget == m_menu && m_menu->m_ownerDraw && m_menu->m_current) {
            m_menu->DrawMenuItem(*painter, m_menu->m_current, option->rect);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    TExPopupMenu* m_menu;
};

namespace {

const char* const kImageIndex = "qrvImageIndex";
const char* const kShortCut = "qrvShortCut";

// A pointer rather than a list, so it can be null while no menu exists; returned by reference so
// the constructor and destructor can create and reset it.
QList<TExPopupMenu*>*& popupList()
{
    static QList<TExPopupMenu*>* list = nullptr;
    return list;
}

} // namespace

namespace TPopupList {

int Count()
{
    return popupList() ? int(popupList()->size()) : 0;
}

const QList<TExPopupMenu*>& Menus()
{
    // Returned while no menu exists, so callers always get a valid reference.
    static const QList<TExPopupMenu*> none;
    return popupList() ? *popupList() : none;
}

} // namespace TPopupList

namespace ExMenus {

bool NeedsOwnerDraw(TExMenuStyleKind style, int imageCount)
{
    return style != TExMenuStyleKind::msStandard || imageCount > 0;
}

int GlyphIndex(TMenuItemStates state, int numGlyphs)
{
    // Disabled wins over checked and checked over selected. With 4 glyphs a disabled checked item
    // gives 1; with 3 glyphs a checked item gives 3, which is not below 3, so 0.
    int index = 0;
    if (state & odsDisabled)
        index = 1;
    else if (state & odsChecked)
        index = 3;
    else if (state & odsSelected)
        index = 2;
    return index < numGlyphs ? index : 0;
}

QString StripAmpersand(const QString& caption)
{
    QString text = caption;
    text.remove(QLatin1Char('&'));
    return text;
}

} // namespace ExMenus

TExPopupMenu::TExPopupMenu(QWidget* parent)
    : QMenu(parent)
    , m_proxy(new TExMenuStyle(this))
{
    setStyle(m_proxy);
    setSeparatorsCollapsible(false);
    // A click that closes the menu on its own button must not press the button again.
    setAttribute(Qt::WA_NoMouseReplay);
    connect(this, &QMenu::hovered, this, &TExPopupMenu::onHovered);
    // Closing the menu clears the hint shown while hovering and restores any cursor the menu set.
    connect(this, &QMenu::aboutToHide, this, [this] {
        AppHint::instance()->setHint(QString());
        if (m_cursor != 0)
            unsetCursor();
    });
    if (!popupList())
        popupList() = new QList<TExPopupMenu*>;
    popupList()->append(this);
}

TExPopupMenu::~TExPopupMenu()
{
    // With owner drawing off, the style's checks fail, so anything QMenu measures or draws during
    // teardown goes to the base style.
    m_style = TExMenuStyleKind::msStandard;
    m_ownerDraw = false;
    popupList()->removeAll(this);
    // The last menu frees the list; Count() then reports 0.
    if (popupList()->isEmpty()) {
        delete popupList();
        popupList() = nullptr;
    }
}

int TExPopupMenu::Gap()
{
    // With kCheckWidth 13: 0.3 x 13 = 3.9, rounded to 4.
    return int(std::lround(0.3 * kCheckWidth));
}

QFont TExPopupMenu::MenuFont() const
{
    return QApplication::font("QMenu");
}

// A menu font 16 pixels high gives items 20 pixels high.
int TExPopupMenu::DefaultItemHeight() const
{
    // The menu-bar height of the system metrics is the menu font's height plus 6; an item is 2 less.
    return QFontMetrics(MenuFont()).height() + 6 - 2;
}

void TExPopupMenu::SetLeftMargin(int margin)
{
    m_leftMargin = std::max(margin, 0);
    update();
}

void TExPopupMenu::SetMinTextOffset(int offset)
{
    m_minTextOffset = std::max(offset, 0);
    update();
}

void TExPopupMenu::SetStyle(TExMenuStyleKind style)
{
    m_style = style;
    UpdateOwnerDraw();
}

void TExPopupMenu::SetShowCheckMarks(bool on)
{
    m_showCheckMarks = on;
    update();
}

void TExPopupMenu::SetImages(const TMenuImages* images)
{
    m_images = images;
    UpdateOwnerDraw();
}

void TExPopupMenu::UpdateOwnerDraw()
{
    // No image list counts as an empty one, so only the style then decides.
    const bool need = ExMenus::NeedsOwnerDraw(m_style, m_images ? m_images->Count() : 0);
    if (need == m_ownerDraw)
        return;
    m_ownerDraw = need;
    // Make QMenu measure again.
    QEvent change(QEvent::StyleChange);
    QCoreApplication::sendEvent(this, &change);
    update();
}

void TExPopupMenu::SetImageIndex(QAction* action, int index)
{
    action->setProperty(kImageIndex, index);
}

int TExPopupMenu::ImageIndex(const QAction* action)
{
    const QVariant v = action->property(kImageIndex);
    // An action never given an index gives -1: no image.
    return v.isValid() ? v.toInt() : -1;
}

void TExPopupMenu::SetShortCutText(QAction* action, const QString& text)
{
    action->setProperty(kShortCut, text);
}

QString TExPopupMenu::ShortCutText(const QAction* action)
{
    // A set text wins; otherwise "Open\tCtrl+O" gives "Ctrl+O" and text without a tab gives an
    // empty string.
    const QString set = action->property(kShortCut).toString();
    if (!set.isEmpty())
        return set;
    const QString text = action->text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QString() : text.mid(tab + 1);
}

QString TExPopupMenu::Caption(const QAction* action)
{
    const QString text = action->text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

void TExPopupMenu::SetHint(QAction* action, const QString& hint)
{
    action->setStatusTip(hint);
}

void TExPopupMenu::SetItemHandler(QAction* action, std::function<void()> handler)
{
    // The handler is moved into the connection; each trigger posts one queued call, so it runs
    // once the event loop turns again after exec() in Popup() has returned. Calling this twice on
    // the same action connects two handlers.
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] {
        QMetaObject::invokeMethod(this, handler, Qt::QueuedConnection);
    });
}

void TExPopupMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    // Recorded for the proxy style; m_current is mutable because this override is const, and as a
    // QPointer it becomes null if the action is deleted.
    m_current = const_cast<QAction*>(action);
}

void TExPopupMenu::onHovered(QAction* action)
{
    AppHint::instance()->setHint(action ? action->statusTip() : QString());
    if (m_cursor != 0) {
        if (action && !action->isSeparator())
            setCursor(ExConst::Cursor(m_cursor));
        else
            unsetCursor();
    }
}

void TExPopupMenu::Popup(int x, int y)
{
    emit OnPopup(this);
    // Done after OnPopup, whose receivers may change images or style, and before sizeHint(), so
    // the width is measured the way the menu will draw.
    UpdateOwnerDraw();
    ensurePolished();
    const int width = sizeHint().width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int left = x;
    switch (m_alignment) {
    case TPopupAlignment::paLeft:
        // For a menu 200 wide at x 500: paLeft gives 500 (300 right to left), paRight gives 300
        // (500 right to left), paCenter gives 400.
        left = rtl ? x - width : x;
        break;
    case TPopupAlignment::paRight:
        left = rtl ? x : x - width;
        break;
    case TPopupAlignment::paCenter:
        left = x - width / 2;
        break;
    }
    exec(QPoint(left, y));
}

TMenuItemStates TExPopupMenu::stateOf(const QAction* action) const
{
    TMenuItemStates state = 0;
    if (action == activeAction())
        state |= odsSelected;
    if (!action->isEnabled())
        state |= odsDisabled;
    if (action->isChecked())
        state |= odsChecked;
    if (action == defaultAction())
        state |= odsDefault;
    return state;
}

void TExPopupMenu::itemParams(QAction* action, TMenuItemStates state, QFont& font, TColor& background,
    TMenuGlyph& glyph, int& numGlyphs)
{
    // The handler may change font, background, glyph and glyph count; a separator's glyph is
    // cleared afterwards whatever the handler set.
    if (OnGetItemParams)
        OnGetItemParams(this, action, state, font, background, glyph, numGlyphs);
    if (action->isSeparator())
        glyph = TMenuGlyph();
}

int TExPopupMenu::imageIndexOf(QAction* action, TMenuItemStates state)
{
    int index = ImageIndex(action);
    // The handler starts from the stored index and is asked only for non-separators of a menu with
    // images.
    if (m_images && !action->isSeparator() && OnGetImageIndex)
        OnGetImageIndex(this, action, state, index);
    return index;
}

namespace {

int tabWidth(const QFontMetrics& fm)
{
    // The gap a tab stands for between the caption and the shortcut: two spaces.
    return 2 * fm.horizontalAdvance(QLatin1Char(' '));
}

} // namespace

int TExPopupMenu::captionWidth(QAction* action, const QFontMetrics& fm) const
{
    // A caption's width without its "&" plus four spaces, two tab gaps.
    auto width = [&](const QAction* a) {
        return fm.horizontalAdvance(ExMenus::StripAmpersand(Caption(a))) + 2 * tabWidth(fm);
    };
    int result = width(action);
    // An item with a shortcut takes the widest caption of all non-separator items, so every
    // shortcut starts in one column; an item without one keeps its own width.
    if (!ShortCutText(action).isEmpty()) {
        for (const QAction* sibling : actions()) {
            if (!sibling->isSeparator())
                result = std::max(result, width(sibling));
        }
    }
    return result;
}

int TExPopupMenu::shortcutWidth(QAction* action, const QFontMetrics& fm) const
{
    const QString own = ShortCutText(action);
    if (own.isEmpty())
        return 0;
    // The widest shortcut text of all items plus a space; an item with no shortcut of its own adds
    // nothing.
    int result = fm.horizontalAdvance(own + QLatin1Char(' '));
    for (const QAction* sibling : actions()) {
        const QString text = ShortCutText(sibling);
        if (!text.isEmpty())
            result = std::max(result, fm.horizontalAdvance(text + QLatin1Char(' ')));
    }
    return result;
}

QSize TExPopupMenu::MeasureItem(QAction* action)
{
    const TMenuItemStates state = stateOf(action);
    QFont font = MenuFont();
    font.setBold(state & odsDefault);
    TColor background = clMenu;
    TMenuGlyph glyph;
    int numGlyphs = 1;
    itemParams(action, state, font, background, glyph, numGlyphs);
    const int index = imageIndexOf(action, state);
    const QFontMetrics fm(font);

    int height = DefaultItemHeight();
    int width = 2 * Gap();
    int minOffset = m_minTextOffset;
    const QSize imageSize = m_images ? m_images->ImageSize() : QSize();
    // With images, text always starts past the image width plus 2, even if MinTextOffset is
    // smaller.
    if (m_images)
        minOffset = std::max(minOffset, imageSize.width() + 2);
    width += captionWidth(action, fm) + shortcutWidth(action, fm);
    if (action->menu())
        width += 2 * tabWidth(fm);
    if (m_showCheckMarks)
        width += kCheckWidth;
    if (action->isSeparator()) {
        // Half the font height, at least 9: a 16-pixel font gives 9.
        height = std::max(fm.height() / 2, 9);
    } else {
        height = std::max(height, fm.height());
        if (m_images) {
            width += std::max(imageSize.width() + 2, minOffset);
            // The image height raises the item only when the index names an image in the list.
            if (index >= 0 && index < m_images->Count())
                height = std::max(height, imageSize.height() + 4);
        } else if (!glyph.isEmpty()) {
            QSize glyphSize = glyph.image.size();
            // A 64-pixel-wide bitmap of 4 glyphs counts as one 16-pixel glyph; icons and single
            // glyphs keep their full width.
            if (!glyph.icon && numGlyphs >= 2 && numGlyphs <= 5)
                glyphSize.setWidth(glyphSize.width() / numGlyphs);
            width += std::max(glyphSize.width() + 2, minOffset);
            height = std::max(height, glyphSize.height() + 4);
        } else if (minOffset > 0) {
            width += minOffset;
        }
    }
    // The handler sees the final content size and may change it; the left margin and one pixel are
    // added after it, so it never counts them.
    if (OnMeasureItem)
        OnMeasureItem(this, action, width, height);
    width += m_leftMargin + 1;
    return QSize(width, height);
}

void TExPopupMenu::paintEvent(QPaintEvent* event)
{
    QMenu::paintEvent(event);
    // The strip is drawn only for owner-drawn menus with a positive margin and at least one item.
    if (!m_ownerDraw || m_leftMargin <= 0 || actions().isEmpty())
        return;
    // One strip beside all items, from the first item's top to the last one's bottom.
    QRect items;
    for (QAction* a : actions()) {
        const QRect r = actionGeometry(a);
        // Items without a valid rectangle are skipped, so the strip spans only laid-out items.
        if (r.isValid())
            items = items.united(r);
    }
    if (items.isEmpty())
        return;
    QPainter painter(this);
    // The strip lies on the items' left edge, LeftMargin wide and as tall as all items together.
    DrawMargin(painter, QRect(items.left(), items.top(), m_leftMargin, items.height()));
}
