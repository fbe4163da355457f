/*
 * Implements a self-drawn toolbar button's construction, property setters, hover tracking, group
 * exclusivity and event routing. One file-scope pointer names the single hot button for the whole
 * process. hotEnter cools the previous hot button before heating this one, and the destructor,
 * disabling and mouseLeft each clear the pointer. Setters that change the checked state go through
 * SetDown and updateExclusive, which release same-group siblings and push the state into a
 * checkable linked action. A linked QAction feeds the caption, enabled state, tool tip, visibility
 * and checked state back through actionChanged.
 */
#include "controls/toolbars/TBCtls.h"

#include <QApplication>
#include <QMenu>
#include <QShortcutEvent>

#include "controls/toolbars/TBVers.h"

namespace {

// Raw pointer to the button currently drawn hot, or nullptr; every path that could leave it
// pointing at a dead or disabled button resets it.
TToolbarButton* g_hotButton = nullptr;

} // namespace

TToolbarButton::TToolbarButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // Default size; sizeHint returns size(), so layouts keep whatever size this and the drop-down
    // setters produce.
    resize(23, 22);
    setMouseTracking(true);
    // NoFocus keeps a toolbar click from taking keyboard focus away from the editor or form.
    setFocusPolicy(Qt::NoFocus);
    // Taken from the field's default (400 ms) so that the RepeatDelay getter and Qt's timer start
    // in agreement.
    setAutoRepeatDelay(m_repeatDelay);
    setAutoRepeatInterval(100);
    // With the defaults (flat and opaque) the opaque-paint attribute ends up set.
    updateOpaque();
    watchWindow();
    // Every click, also Qt's own (a repeat, click()), runs the linked action.
    connect(this, &QAbstractButton::clicked, this, &TToolbarButton::runAction);
    // Qt's repeat reports released while the button stays down.
    connect(this, &QAbstractButton::released, this, [this] {
        // Only a release during a left press that leaves the button still down counts as a repeat;
        // a real release has already cleared the down look.
        if (m_leftPressed && isDown())
            m_repeated = true;
    });
}

TToolbarButton::~TToolbarButton()
{
    if (g_hotButton == this)
        g_hotButton = nullptr;
}

void TToolbarButton::Loaded()
{
    // Only the enabled flag decides between the Up and Disabled pictures; the result is discarded,
    // because the call is made just to fill the glyph cache.
    m_glyph.StateImage(
        isEnabled() ? bsUp : bsDisabled, palette().color(QPalette::Light), palette().color(QPalette::Dark));
}

QString TToolbarButton::Version() const
{
    return ToolbarVersionText();
}

QSize TToolbarButton::sizeHint() const
{
    // Reports the current size, so the button never grows to fit its caption by itself.
    return size();
}

TToolbarButton* TToolbarButton::HotButton()
{
    return g_hotButton;
}

// ---- Setters ----

QAction* TToolbarButton::Action() const
{
    return m_action;
}

void TToolbarButton::SetAction(QAction* action)
{
    // Relinking the same action would connect changed() a second time.
    if (m_action == action)
        return;
    // Drops every connection from the old action to this button before the new one is linked.
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    if (!action)
        return;
    // The action takes the button's Down first, so the actionChanged call below finds both equal
    // and leaves Down alone.
    if (action->isCheckable())
        action->setChecked(Down());
    m_actionVisible = action->isVisible(); // the button's own visibility stays until that changes
    connect(action, &QAction::changed, this, &TToolbarButton::actionChanged);
    // Copies the action's current state at once rather than waiting for its first change.
    actionChanged();
}

void TToolbarButton::actionChanged()
{
    if (!m_action)
        return;
    SetCaption(m_action->iconText());
    setEnabled(m_action->isEnabled());
    setToolTip(m_action->toolTip());
    // Visible follows the action's visibility when that changes, so a button hidden on its own
    // (the toolbar's buttons menu) stays hidden while the action's other states change.
    if (m_action->isVisible() != m_actionVisible) {
        m_actionVisible = m_action->isVisible();
        // Only a real mismatch is acted on: if the action turns visible while the button is hidden
        // it is shown, and if it turns hidden while the button is shown it is hidden.
        if (m_actionVisible == isHidden())
            setVisible(m_actionVisible);
    }
    // SetDown still applies the group rules, so an ungrouped button stays up even when the action
    // is checked.
    if (m_action->isCheckable())
        SetDown(m_action->isChecked());
}

void TToolbarButton::SetAlignment(TAlignment value)
{
    if (m_alignment != value) {
        m_alignment = value;
        redraw();
    }
}

void TToolbarButton::SetAllowAllUp(bool value)
{
    // updateExclusive copies the new value to every sibling in the same group, so the rule holds
    // for the whole group.
    m_allowAllUp = value;
    updateExclusive();
}

void TToolbarButton::SetCaption(const QString& value)
{
    setText(value); // redraws; Qt grabs the mnemonic as the button's shortcut
}

void TToolbarButton::SetRepeatDelay(int value)
{
    // Stored separately because RepeatDelay reads this field rather than Qt's own value.
    m_repeatDelay = value;
    setAutoRepeatDelay(value);
}

void TToolbarButton::SetColor(TColor value)
{
    if (m_color != value) {
        m_color = value;
        redraw();
    }
}

void TToolbarButton::SetDisplayMode(TButtonDisplayMode value)
{
    if (m_displayMode != value) {
        m_displayMode = value;
        redraw();
    }
}

void TToolbarButton::SetDown(bool value)
{
    // An ungrouped button can never be down.
    if (m_groupIndex == 0)
        value = false;
    // With AllowAllUp false, a down button ignores SetDown(false); the group only moves through
    // another member going down, which releases this one in updateExclusive.
    if (value == Down() || (Down() && !m_allowAllUp))
        return;
    setChecked(value);
    setState(!isEnabled() ? bsDisabled : value ? bsExclusive : bsUp);
    // Only going down can conflict with a sibling.
    if (value)
        updateExclusive();
    // The action's changed() comes back through actionChanged with the same value, which stops at
    // the equality test above.
    if (m_action && m_action->isCheckable())
        m_action->setChecked(value);
}

void TToolbarButton::SetDropdownAlways(bool value)
{
    if (m_dropdownAlways == value)
        return;
    // A redraw is needed only when the drop-down part appears or vanishes and an arrow or combo
    // area shows it.
    const bool had = HasDropdown();
    m_dropdownAlways = value;
    if (had != HasDropdown() && (m_dropdownArrow || m_dropdownCombo))
        redraw();
}

void TToolbarButton::SetDropdownArrow(bool value)
{
    if (m_dropdownArrow != value) {
        m_dropdownArrow = value;
        redraw();
    }
}

void TToolbarButton::SetDropdownArrowWidth(int value)
{
    // Example: a combo button 34 wide going from 9 to 12 becomes 37 wide, since only a combo
    // reserves the arrow's width inside its own width.
    value = std::max(value, 7);
    if (value == m_dropdownArrowWidth)
        return;
    const int diff = value - m_dropdownArrowWidth;
    m_dropdownArrowWidth = value;
    if (m_dropdownCombo)
        resize(std::max(1, width() + diff), height());
    redraw();
}

void TToolbarButton::SetDropdownCombo(bool value)
{
    if (m_dropdownCombo == value)
        return;
    m_dropdownCombo = value;
    // The combo part is the arrow plus a 2-pixel separator. Example: 23 wide with arrow 9 grows to
    // 34 and shrinks back to 23; std::max keeps the width at least 1.
    const int delta = m_dropdownArrowWidth + 2;
    resize(std::max(1, width() + (value ? delta : -delta)), height());
    redraw();
}

QMenu* TToolbarButton::DropdownMenu() const
{
    return m_dropdownMenu;
}

void TToolbarButton::SetDropdownMenu(QMenu* menu)
{
    if (m_dropdownMenu == menu)
        return;
    const bool had = HasDropdown();
    m_dropdownMenu = menu; // a QPointer: a menu destroyed elsewhere reads as none
    if (had != HasDropdown() && (m_dropdownArrow || m_dropdownCombo))
        redraw();
}

void TToolbarButton::SetFlat(bool value)
{
    if (m_flat != value) {
        m_flat = value;
        // Flat takes part in the opaque-paint decision.
        updateOpaque();
        redraw();
    }
}

void TToolbarButton::SetFontColor(const QColor& value)
{
    if (m_fontColor != value) {
        m_fontColor = value;
        redraw();
    }
}

void TToolbarButton::SetGlyph(const QImage& image)
{
    m_glyph.SetGlyph(image);
    redraw();
}

void TToolbarButton::SetGlyphMask(const QImage& image)
{
    m_glyph.SetGlyphMask(image);
    redraw();
}

void TToolbarButton::SetGroupIndex(int value)
{
    m_groupIndex = value;
    // A grouped button is checkable and an ungrouped one is not, so Qt's own press toggles only
    // grouped buttons.
    setCheckable(value != 0);
    // Joining a group while down releases any member of that group that is already down.
    updateExclusive();
}

void TToolbarButton::SetHighlightWhenDown(bool value)
{
    if (m_highlightWhenDown == value)
        return;
    m_highlightWhenDown = value;
    // Only a down button shows the highlight, so for an up button the change is invisible.
    if (Down())
        redraw();
}

void TToolbarButton::SetImageIndex(int value)
{
    if (m_glyph.ImageIndex() == value)
        return;
    m_glyph.SetImageIndex(value);
    redraw();
}

void TToolbarButton::SetImages(TImageList* images)
{
    if (m_glyph.Images() == images)
        return;
    if (TImageList* old = m_glyph.Images())
        disconnect(old, nullptr, this, nullptr);
    m_glyph.SetImages(images);
    if (images) {
        connect(images, &TImageList::Changed, this, [this] {
            m_glyph.Invalidate();
            redraw();
        });
        connect(images, &QObject::destroyed, this, [this] {
            m_glyph.SetImages(nullptr);
            redraw();
        });
    }
    redraw();
}

void TToolbarButton::SetLayout(TButtonLayout value)
{
    if (m_layout != value) {
        m_layout = value;
        redraw();
    }
}

void TToolbarButton::SetMargin(int value)
{
    // -1 is the default; anything lower is refused.
    if (value < -1 || value == m_margin)
        return;
    m_margin = value;
    redraw();
}

void TToolbarButton::SetNoBorder(bool value)
{
    if (m_noBorder != value) {
        m_noBorder = value;
        update();
    }
}

void TToolbarButton::SetNumGlyphs(int value)
{
    // Clamped to 1–5 here; TButtonGlyph still forces 1 while an image list is set.
    m_glyph.SetNumGlyphs(std::clamp(value, 1, 5));
    redraw();
}

void TToolbarButton::SetOldDisabledStyle(bool value)
{
    if (m_glyph.OldDisabledStyle() == value)
        return;
    m_glyph.SetOldDisabledStyle(value);
    redraw();
}

void TToolbarButton::SetOpaque(bool value)
{
    if (m_opaque != value) {
        m_opaque = value;
        updateOpaque();
        update();
    }
}

void TToolbarButton::SetSpacing(int value)
{
    if (m_spacing != value) {
        m_spacing = value;
        redraw();
    }
}

void TToolbarButton::SetWordWrap(bool value)
{
    if (m_wordWrap != value) {
        m_wordWrap = value;
        redraw();
    }
}

// WA_OpaquePaintEvent tells Qt that paintEvent covers every pixel, so Qt skips clearing the
// background; only a flat button that is not opaque drops it.
void TToolbarButton::updateOpaque()
{
    // A flat button that is not opaque lets its parent show through.
    setAttribute(Qt::WA_OpaquePaintEvent, m_opaque || !m_flat);
}

// ---- State ----

void TToolbarButton::setState(TButtonState state)
{
    // An unchanged state skips the repaint.
    if (m_state == state)
        return;
    m_state = state;
    redraw();
}

void TToolbarButton::updateExclusive()
{
    // Ungrouped or parentless buttons have no siblings to coordinate.
    if (m_groupIndex == 0 || !parentWidget())
        return;
    // Only direct children count, so a button nested inside another widget on the same toolbar is
    // in a separate group.
    const auto siblings = parentWidget()->findChildren<TToolbarButton*>(Qt::FindDirectChildrenOnly);
    for (TToolbarButton* other : siblings) {
        if (other == this || other->m_groupIndex != m_groupIndex)
            continue;
        // Siblings are released through setChecked and setState rather than SetDown, so the
        // AllowAllUp refusal does not stop them and updateExclusive is not re-entered.
        if (Down() && other->Down()) {
            other->setChecked(false);
            other->setState(other->isEnabled() ? bsUp : bsDisabled);
            if (other->m_action && other->m_action->isCheckable())
                other->m_action->setChecked(false);
        }
        other->m_allowAllUp = m_allowAllUp;
    }
}

void TToolbarButton::mouseEntered()
{
    if (!isEnabled() || m_cursorInside)
        return;
    m_cursorInside = true;
    // Only an Up button turns Hot; Down and Exclusive keep their look. The state is assigned
    // directly, so the redraw below decides whether to repaint.
    if (m_state == bsUp)
        m_state = bsHot;
    // A raised button with fewer than 5 glyphs looks the same hot as up: StateImage maps Hot
    // (index 4) back to Up unless the strip has 5 pictures.
    if (m_flat || m_glyph.NumGlyphs() == 5)
        redraw();
    emit OnMouseEnter();
}

void TToolbarButton::mouseLeft()
{
    // While the left button is held, leaving is ignored so the pressed look stays; cancelMode
    // clears m_leftPressed before calling this.
    if (!isEnabled() || !m_cursorInside || m_leftPressed)
        return;
    m_cursorInside = false;
    if (g_hotButton == this)
        g_hotButton = nullptr;
    const TButtonState old = m_state;
    // A pressed-look Down returns to Exclusive or Up unless a click is still running.
    if (m_state == bsHot || (m_state == bsDown && !m_clickRunning))
        m_state = Down() ? bsExclusive : bsUp;
    // Other buttons repaint only on a real change out of a non-hot state, for example Down back to
    // Up.
    if (m_flat || m_glyph.NumGlyphs() == 5 || (m_state != old && old != bsHot))
        redraw();
    emit OnMouseExit();
}

bool TToolbarButton::inClickArea(const QPoint& pos) const
{
    int w = width();
    // On a combo button the arrow part is outside the click area. Example: 34 wide with arrow 9
    // leaves x from 0 to 22 clickable.
    if (m_dropdownCombo && HasDropdown())
        w -= m_dropdownArrowWidth + 2;
    return pos.x() >= 0 && pos.x() < w && pos.y() >= 0 && pos.y() < height();
}

void TToolbarButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    hotEnter();
}

void TToolbarButton::hotEnter()
{
    if (g_hotButton == this)
        return;
    // Cools the previous hot button so that only one is drawn hot.
    if (g_hotButton)
        g_hotButton->mouseLeft();
    // In an inactive program the button turns hot only when it shows its border while inactive.
    if (m_showBorderWhenInactive || QApplication::activeWindow()) {
        g_hotButton = this;
        mouseEntered();
    }
}

void TToolbarButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    mouseLeft();
}

void TToolbarButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (!isEnabled()) {
            // Assigned directly; the redraw after the switch repaints.
            m_state = bsDisabled;
            m_cursorInside = false;
            if (g_hotButton == this)
                g_hotButton = nullptr;
            cancelMode();
            m_leftPressed = false;
        } else if (m_state == bsDisabled) {
            // Re-enabling picks Exclusive or Up from the checked state.
            m_state = Down() ? bsExclusive : bsUp;
        }
        redraw();
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // New system colours: rebuild the picture of the current state now.
        m_glyph.Invalidate();
        // Invalidate is needed for a style change with unchanged colours, which StateImage alone
        // would not detect.
        m_glyph.StateImage(m_state, palette().color(QPalette::Light), palette().color(QPalette::Dark));
        redraw();
        break;
    case QEvent::FontChange:
        redraw();
        break;
    default:
        break;
    }
}

void TToolbarButton::cancelMode()
{
    // Qt's setDown is only the pressed look, not the checked Down of SetDown, so a grouped button
    // stays checked.
    setDown(false); // stops Qt's repeat
    if (m_leftPressed) {
        m_leftPressed = false;
        mouseLeft();
    }
}

bool TToolbarButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        watchWindow();
        break;
    case QEvent::WindowDeactivate:
        // The program lost its active window: the hot button cools unless it shows its border
        // while inactive.
        if (g_hotButton == this && !QApplication::activeWindow() && !m_showBorderWhenInactive)
            mouseLeft();
        break;
    case QEvent::Shortcut: {
        // The caption's mnemonic: a click at once (not Qt's animated one), while the parent is
        // enabled and the caption is drawn.
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        // An ambiguous mnemonic is left to QAbstractButton's own handling.
        if (shortcut->isAmbiguous())
            break;
        const bool parentReady = parentWidget() && parentWidget()->isEnabled();
        if (parentReady && isEnabled() && !isHidden() && m_displayMode != dmGlyphOnly)
            Click();
        // Consumed even when no click runs, so Qt's animated click never fires.
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // A disabled button lets the mouse through to its parent (the toolbar), as any widget.
        if (!isEnabled())
            return QWidget::event(event);
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}
