// The edit with a button: the button, its geometry and glyphs, the keyboard and the popup.
#include "controls/extended/ToolEdit.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include "controls/extended/ExCtrls.h"
#include "framework/widgets/ColorsQt.h"

using namespace Qt::StringLiterals;

namespace {

// The combo box arrow: rows of 7, 5, 3 and 1 black pixels on white (white is transparent).
QImage dropDownArrow()
{
    QImage image(7, 4, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    // Row r covers x from r to 6-r, one pixel narrower on each side per row.
    for (int row = 0; row < 4; ++row) {
        for (int x = row; x < 7 - row; ++x)
            image.setPixel(x, row, 1);
    }
    return image;
}

QImage ellipsisImage(int buttonWidth)
{
    const ToolEdit::EllipsisGlyph geometry = ToolEdit::EllipsisGeometry(buttonWidth);
    QImage image(geometry.width, geometry.height, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    for (const QRect& dot : geometry.dots) {
        for (int y = dot.top(); y <= dot.bottom(); ++y) {
            for (int x = dot.left(); x <= dot.right(); ++x) {
                // Pixels of a dot that fall outside the glyph are left out.
                if (image.rect().contains(x, y))
                    image.setPixel(x, y, 1);
            }
        }
    }
    return image;
}

void frame3D(QPainter& painter, QRect& rect, const QColor& topLeft, const QColor& bottomRight)
{
    // Draws the top and left edges in topLeft and the right and bottom edges in bottomRight, then
    // shrinks rect by one pixel on each side. Repeated calls therefore nest inward: 0,0 20x20
    // becomes 1,1 18x18.
    const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    painter.fillRect(QRect(QPoint(l, t), QPoint(r - 1, t)), topLeft);
    painter.fillRect(QRect(QPoint(l, t), QPoint(l, b - 1)), topLeft);
    painter.fillRect(QRect(QPoint(r, t), QPoint(r, b)), bottomRight);
    painter.fillRect(QRect(QPoint(l, b), QPoint(r, b)), bottomRight);
    rect.adjust(1, 1, -1, -1);
}

} // namespace

// ---- TEditButton ----

TEditButton::TEditButton(TCustomComboEdit* edit)
    : QToolButton(edit)
    , m_edit(edit)
    , m_glyph(std::make_unique<TExButtonGlyph>())
{
    setObjectName(u"button"_s);
    // With no focus, a click on the button leaves the focus in the edit.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    connect(m_glyph.get(), &TExButtonGlyph::OnChange, this, qOverload<>(&QWidget::update));
}

TEditButton::~TEditButton() = default;

const QImage& TEditButton::Glyph() const
{
    return m_glyph->Glyph();
}

void TEditButton::SetGlyph(const QImage& strip)
{
    m_glyph->SetGlyph(strip);
    update();
}

int TEditButton::NumGlyphs() const
{
    return m_glyph->NumGlyphs();
}

void TEditButton::SetNumGlyphs(int count)
{
    m_glyph->SetNumGlyphs(count);
    update();
}

QSize TEditButton::GlyphSize() const
{
    return m_glyph->GlyphSize();
}

void TEditButton::paintEvent(QPaintEvent*)
{
    const bool pressed = isDown();
    TExButtonState state = TExButtonState::rbsUp;
    // Disabled wins over pressed.
    if (!isEnabled())
        state = TExButtonState::rbsDisabled;
    else if (pressed)
        state = TExButtonState::rbsDown;

    QPainter painter(this);
    QRect rect = this->rect();
    const QPalette& pal = palette();
    painter.fillRect(rect, pal.color(QPalette::Button));
    for (const ExCtrls::FrameStep& step : ExCtrls::ButtonFrames(pressed, true, false))
        frame3D(
            painter, rect, ColorsQt::toQColor(step.topLeft, pal), ColorsQt::toQColor(step.bottomRight, pal));
    // One more pixel of margin inside the frames; a pressed button shifts the glyph by one pixel
    // to look sunken.
    rect.adjust(1, 1, -1, -1);
    if (pressed)
        rect.translate(1, 1);
    painter.setFont(font());
    m_glyph->Draw(painter, rect, QString(), TButtonLayout::blGlyphLeft, -1, 4, state, false, pal);

    // The edge that joins the button to the edit.
    if (!pressed) {
        const int bottom = height() - 1;
        // Overpaints the two left columns so the frame does not show where the button meets the
        // edit.
        painter.fillRect(QRect(QPoint(0, 0), QPoint(0, bottom - 1)), pal.color(QPalette::Button));
        painter.fillRect(QRect(QPoint(1, 1), QPoint(1, bottom - 2)), pal.color(QPalette::Light));
    }
}

void TEditButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A press while the popup is open accepts and closes it, and the release is then
        // swallowed. Otherwise the click would fire clicked and open the popup again through
        // ButtonClick.
        if (m_edit->PopupVisible()) {
            m_swallowClick = true;
            m_edit->PopupCloseUp(true);
        } else if ((m_edit->focusPolicy() & Qt::TabFocus) && m_edit->isEnabled() && !m_edit->hasFocus()) {
            m_edit->setFocus(Qt::MouseFocusReason);
        }
    }
    QToolButton::mousePressEvent(event);
}

void TEditButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_swallowClick) {
        // Resets the down state without passing the release to QToolButton, so clicked is not
        // emitted.
        m_swallowClick = false;
        setDown(false);
        event->accept();
        return;
    }
    QToolButton::mouseReleaseEvent(event);
}

// ---- TComboEditPopup ----

TComboEditPopup::TComboEditPopup(QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    // Showing the popup does not activate it; ShowPopup keeps the focus on the edit.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The click that closes the popup must not reach the button again and reopen it.
    setAttribute(Qt::WA_NoMouseReplay);
    setFrameStyle(QFrame::Box | QFrame::Plain);
}

void TComboEditPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return and Enter accept and Escape cancels, through CloseUp, which SetPopup connects to
        // PopupCloseUp.
        emit CloseUp(true);
        event->accept();
        return;
    case Qt::Key_Escape:
        emit CloseUp(false);
        event->accept();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void TComboEditPopup::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // Emitted on every hide, including the one PopupCloseUp does itself; the m_popupVisible check
    // in the receiver stops a second close.
    emit Hidden();
}

// ---- TCustomComboEdit ----

TCustomComboEdit::TCustomComboEdit(QWidget* parent)
    : QLineEdit(parent)
{
    m_button = new TEditButton(this);
    connect(m_button, &QToolButton::clicked, this, &TCustomComboEdit::DoClick);
    // While the popup is open, typing is passed on through PopupChange.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_popupVisible)
            PopupChange();
    });
    updateMinimumHeight();
    resize(width(), std::max(kInitialHeight, minimumHeight()));
    layoutButton();
}

TCustomComboEdit::~TCustomComboEdit() = default;

void TCustomComboEdit::applyReadOnly()
{
    // The line edit is read-only when direct input is off or ReadOnly is on. ShowPopup may force
    // it on for a while; PopupCloseUp puts it back through here.
    QLineEdit::setReadOnly(!m_directInput || m_readOnly);
}

void TCustomComboEdit::SetDirectInput(bool on)
{
    m_directInput = on;
    applyReadOnly();
}

void TCustomComboEdit::SetReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    m_readOnly = on;
    applyReadOnly();
}

QImage TCustomComboEdit::Glyph() const
{
    return m_button->Glyph();
}

void TCustomComboEdit::SetGlyph(const QImage& strip)
{
    m_button->SetGlyph(strip);
    m_glyphKind = gkCustom;
}

int TCustomComboEdit::NumGlyphs() const
{
    return m_button->NumGlyphs();
}

void TCustomComboEdit::SetNumGlyphs(int count)
{
    if (m_glyphKind == gkDropDown || m_glyphKind == gkEllipsis || m_glyphKind == gkDefault)
        count = 1; // the default glyph is one image too
    m_button->SetNumGlyphs(count);
}

QString TCustomComboEdit::ButtonHint() const
{
    return m_button->toolTip();
}

void TCustomComboEdit::SetButtonHint(const QString& hint)
{
    m_button->setToolTip(hint);
}

void TCustomComboEdit::SetGlyphKind(TGlyphKind kind)
{
    if (kind == m_glyphKind)
        return;
    m_glyphKind = kind;
    RecreateGlyph();
    // gkDefault only widens: a 16-pixel glyph with width 15 gives 22. gkDropDown takes the style's
    // scroll bar width. SetButtonWidth recreates the glyph once more.
    if (kind == gkDefault) {
        const QSize glyph = m_button->GlyphSize();
        SetButtonWidth(std::max(glyph.width() + 6, m_buttonWidth));
    } else if (kind == gkDropDown) {
        SetButtonWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    }
}

void TCustomComboEdit::RecreateGlyph()
{
    switch (m_glyphKind) {
    case gkDefault:
        m_button->SetGlyph(GetDefaultBitmap());
        break;
    case gkDropDown:
        m_button->SetGlyph(dropDownArrow());
        break;
    case gkEllipsis:
        m_button->SetGlyph(ellipsisImage(m_buttonWidth));
        break;
    case gkCustom:
        // Returns before SetNumGlyphs(1) so that a custom strip keeps its glyph count.
        return;
    }
    m_button->SetNumGlyphs(1);
}

void TCustomComboEdit::SetButtonWidth(int width)
{
    if (width == m_buttonWidth)
        return;
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    const int clientWidth = this->width() - 2 * frame;
    // While visible, a width that fills the client area is refused. Example: a 100-wide edit with
    // a frame of 2 has a client width of 96, so 96 is refused.
    if (isVisible() && width >= clientWidth)
        return;
    m_buttonWidth = std::max(0, width);
    // Recreated because the ellipsis glyph depends on the button width.
    RecreateGlyph();
    layoutButton();
}

int TCustomComboEdit::MinimumEditHeight() const
{
    const int system = QFontMetrics(QApplication::font()).height();
    const int own = fontMetrics().height();
    // The smaller of the application's and the edit's font heights, plus 5: 13 and 16 give 18.
    return std::min(system, own) + 4 + 1;
}

void TCustomComboEdit::updateMinimumHeight()
{
    setMinimumHeight(MinimumEditHeight());
}

void TCustomComboEdit::layoutButton()
{
    // A width of 0 or 1 hides the button and removes the margin. Otherwise the right text margin
    // is the width plus 2, so the text does not run under the button.
    const bool shown = m_buttonWidth > 1;
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    m_button->setGeometry(width() - frame - m_buttonWidth, frame, m_buttonWidth, height() - 2 * frame);
    m_button->setVisible(shown);
    setTextMargins(0, 0, shown ? m_buttonWidth + 2 : 0, 0);
}

void TCustomComboEdit::DoClick()
{
    // A read-only edit ignores the button and the click key unless AlwaysEnable is set.
    if (!m_readOnly || m_alwaysEnable)
        ButtonClick();
}

void TCustomComboEdit::ButtonClick()
{
    // OnButtonClick is emitted before the popup is toggled.
    emit OnButtonClick();
    if (m_popup) {
        if (m_popupVisible)
            PopupCloseUp(true);
        else
            ShowPopup();
    }
}

void TCustomComboEdit::keyPressEvent(QKeyEvent* event)
{
    // The click key works only when a key is set and the button has a width.
    if (!m_clickKey.isEmpty() && QKeySequence(event->keyCombination()) == m_clickKey && m_buttonWidth > 0) {
        DoClick();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TCustomComboEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    layoutButton();
}

void TCustomComboEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateMinimumHeight();
        layoutButton();
    }
}

void TCustomComboEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Focus from the mouse or the popup leaves the selection alone. Keyboard focus selects all
    // with AutoSelect and direct input on, and clears the selection with AutoSelect off.
    if (event->reason() == Qt::MouseFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (m_autoSelect && m_directInput)
        selectAll();
    else if (!m_autoSelect)
        deselect();
}

void TCustomComboEdit::mousePressEvent(QMouseEvent* event)
{
    // A press in the text while the popup is open closes it without taking its value.
    if (m_popupVisible && event->button() == Qt::LeftButton)
        PopupCloseUp(false);
    QLineEdit::mousePressEvent(event);
}

// ---- The popup ----

void TCustomComboEdit::SetPopup(TComboEditPopup* popup)
{
    if (m_popup == popup)
        return;
    // The old popup is closed without taking its value and disconnected; it is not deleted here.
    if (m_popup) {
        PopupCloseUp(false);
        disconnect(m_popup, nullptr, this, nullptr);
    }
    m_popup = popup;
    if (m_popup) {
        connect(m_popup, &TComboEditPopup::CloseUp, this, &TCustomComboEdit::PopupCloseUp);
        // Closed by a click elsewhere: nothing is taken.
        connect(m_popup, &TComboEditPopup::Hidden, this, [this] {
            if (m_popupVisible)
                PopupCloseUp(false);
        });
    }
}

void TCustomComboEdit::ShowPopup(bool disableEdit)
{
    if (!m_popup || m_readOnly || m_popupVisible)
        return;
    // Placed below the edit, or above it when it would pass the screen's bottom. Example: with a
    // 1080-high screen, an edit bottom at 1000 and a 200-high popup, 1200 > 1080 gives y = top -
    // 200. Then it is clamped into the screen.
    const QSize size = m_popup->size().isEmpty() ? m_popup->sizeHint() : m_popup->size();
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1 << 15, 1 << 15);
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    int y = topLeft.y() + height();
    if (y + size.height() > screen.bottom() + 1)
        y = topLeft.y() - size.height();
    const int left = topLeft.x();
    const int right = left + width();
    int x = left;
    // Right alignment lines up the right edges and falls back to the left edge when x goes
    // negative; left alignment flips to the right edge when it would run off-screen.
    if (m_popupAlign == epaRight) {
        x = right - size.width();
        if (x < 0)
            x = left;
    } else if (left + size.width() > screen.right() + 1) {
        x = right - size.width();
    }
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));

    // An empty text is passed as a null QVariant.
    SetPopupValue(text().isEmpty() ? QVariant() : QVariant(text()));
    setFocus(Qt::PopupFocusReason);
    m_popup->resize(size);
    m_popup->move(x, y);
    // Set before show so that the Hidden and CloseUp handlers see the popup as open.
    m_popupVisible = true;
    m_popup->show();
    if (disableEdit)
        QLineEdit::setReadOnly(true);
}

void TCustomComboEdit::PopupCloseUp(bool accept)
{
    if (!m_popup || !m_popupVisible)
        return;
    m_popupVisible = false; // first: hiding reports back through Hidden
    // Read before hide, while the popup still holds the value.
    const QVariant value = GetPopupValue();
    m_popup->hide();
    setFocus(Qt::PopupFocusReason);
    applyReadOnly();
    update();
    // Taken only when accepted, approved by AcceptPopup (true by default) and allowed by
    // CanModify.
    if (accept && AcceptPopup(value) && CanModify()) {
        AcceptValue(value);
        if (hasFocus())
            selectAll();
    }
}

bool TCustomComboEdit::AcceptPopup(const QVariant&)
{
    return true;
}

void TCustomComboEdit::AcceptValue(const QVariant& value)
{
    const QString text = value.toString();
    // The same text changes nothing and leaves the modified flag alone.
    if (this->text() == text)
        return;
    setText(text);
    setModified(true);
}

void TCustomComboEdit::SetPopupValue(const QVariant& value)
{
    if (m_popup)
        m_popup->SetValue(value);
}

QVariant TCustomComboEdit::GetPopupValue() const
{
    return m_popup ? m_popup->GetValue() : QVariant();
}
