// The speed button's look-only properties, its caption and accelerator, and the linked action.
#include "controls/extended/ExCtrls.h"

#include <QAction>
#include <QPainter>

// Each look setter returns early on an unchanged value, so there is no repaint. Otherwise it calls
// update().
void TExSpeedButton::SetAlignment(TAlignment alignment)
{
    if (alignment == m_glyph.Alignment)
        return;
    m_glyph.Alignment = alignment;
    update();
}

void TExSpeedButton::SetFlat(bool on)
{
    if (on == m_flat)
        return;
    m_flat = on;
    update();
}

void TExSpeedButton::SetGlyph(const QImage& strip)
{
    m_glyph.SetGlyph(strip);
}

void TExSpeedButton::SetGrayedInactive(bool on)
{
    if (on == m_grayedInactive)
        return;
    m_grayedInactive = on;
    update();
}

void TExSpeedButton::SetLayout(TButtonLayout layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    update();
}

void TExSpeedButton::SetMargin(int margin)
{
    // -1 is the lowest margin accepted, so -2 is ignored.
    if (margin == m_margin || margin < -1)
        return;
    m_margin = margin;
    update();
}

void TExSpeedButton::SetSpacing(int spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    update();
}

void TExSpeedButton::SetMarkDropDown(bool on)
{
    if (on == m_markDropDown)
        return;
    m_markDropDown = on;
    update();
}

void TExSpeedButton::SetStyle(TButtonStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    update();
}

void TExSpeedButton::SetTransparent(bool on)
{
    if (on == m_transparent)
        return;
    m_transparent = on;
    // Transparent: the parent's background shows where nothing is painted.
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    setAttribute(Qt::WA_NoSystemBackground, on);
    update();
}

void TExSpeedButton::SetWordWrap(bool on)
{
    if (on == m_glyph.WordWrap)
        return;
    m_glyph.WordWrap = on;
    update();
}

void TExSpeedButton::SetCaption(const QString& caption)
{
    // The caption is cut to 255 characters before the comparison. A longer string whose first 255
    // characters equal the current text is therefore ignored.
    const QString kept = caption.left(kMaxCaption);
    if (kept == text())
        return;
    setText(kept); // QAbstractButton takes the mnemonic's shortcut
    update();
}

void TExSpeedButton::SetAction(QAction* action)
{
    // Every connection from the old action to this button is removed, not only the changed signal.
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    if (!action)
        return;
    connect(action, &QAction::changed, this, &TExSpeedButton::syncAction);
    // The button is synced at once, and again on every later changed signal.
    syncAction();
}

void TExSpeedButton::syncAction()
{
    if (!m_action)
        return;
    SetCaption(m_action->text());
    setEnabled(m_action->isEnabled());
    setToolTip(m_action->toolTip());
    // The checked state is copied only when the button is grouped and the action is checkable.
    if (m_groupIndex != 0 && m_action->isCheckable())
        SetDown(m_action->isChecked());
    // The icon is used only while the button has no glyph. Once the strip is set from it, later
    // action changes no longer replace the image.
    if (m_glyph.Glyph().isNull() && !m_action->icon().isNull()) {
        // The glyph takes the action's image over the transparent colour.
        const QList<QSize> sizes = m_action->icon().availableSizes();
        // The first size the icon lists is used, or 16 x 16 when it lists none.
        const QPixmap image = m_action->icon().pixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.first());
        QImage strip(image.size(), QImage::Format_RGB32);
        // The strip is filled with magenta so that transparent icon pixels show the key colour.
        // SetTransparentColor then fixes the key to clFuchsia, whatever the bottom-left pixel read
        // by SetGlyph held.
        strip.fill(QColor(0xFF, 0x00, 0xFF));
        QPainter painter(&strip);
        painter.drawPixmap(0, 0, image);
        painter.end();
        m_glyph.SetGlyph(strip);
        m_glyph.SetTransparentColor(clFuchsia);
    }
}
