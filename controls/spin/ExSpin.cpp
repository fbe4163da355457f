/*
 * A QLineEdit that holds a number as text, with a TExSpinButton child laid over its right edge, or
 * its left one in right-to-left layouts. Button clicks and the arrow keys go through step, which
 * writes value plus the increment through setValue (clamped and formatted) and emits OnChange only
 * when the text really differs. m_changing holds back the textChanged-to-OnChange relay while the
 * edit rewrites its own text. Keys, composed input, paste and the context menu all pass the same
 * checks: isValidChar, canEdit and m_maxLength. correct runs when focus leaves and on Enter,
 * clamping an out-of-range value.
 */
#include "controls/spin/ExSpin.h"

#include <cmath>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QStyle>

#include "controls/spin/ExSpinButton.h"
#include "controls/spin/ExSpinValue.h"

using namespace Qt::StringLiterals;
using namespace ExSpinValue;

namespace {

// One hook for every edit, set by setBeepForTesting; when empty the desktop beep sounds.
std::function<void()>& beepHook()
{
    static std::function<void()> hook;
    return hook;
}

void beep()
{
    if (beepHook())
        beepHook()();
    else
        QApplication::beep();
}

} // namespace

TExSpinEdit::TExSpinEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // The starting text is written with change notifications held.
    m_changing = true;
    setText(u"0"_s);
    m_changing = false;
    setAcceptDrops(false); // drops would bypass the character filter and the length limit
    m_button = new TExSpinButton(this);
    m_button->setFocusControl(this);
    m_button->setCursor(Qt::ArrowCursor);
    connect(m_button, &TExSpinButton::OnTopClick, this, &TExSpinEdit::upClick);
    connect(m_button, &TExSpinButton::OnBottomClick, this, &TExSpinEdit::downClick);
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_changing)
            emit OnChange();
    });
    // Minimum height: the font's line height plus 4 and 1 more.
    setMinimumHeight(fontMetrics().height() + 4 + 1);
    layoutButton();
}

TExSpinEdit::~TExSpinEdit()
{
    // Any text change while the edit is torn down emits no OnChange.
    m_changing = true; // no change notification while going away
}

void TExSpinEdit::setBeepForTesting(std::function<void()> hook)
{
    beepHook() = std::move(hook);
}

double TExSpinEdit::value() const
{
    // Unparseable text reads as MinValue, truncated for integer types, e.g. a minimum of 2.7 reads
    // 2.
    if (const auto v = parseValue(text(), m_valueType))
        return *v;
    return isIntegerType(m_valueType) ? double(truncToInt(m_minValue)) : m_minValue;
}

void TExSpinEdit::setValue(double value)
{
    // NaN or infinity becomes MinValue before clamping.
    if (!std::isfinite(value))
        value = m_minValue;
    setText(formatValue(checkValue(value), m_valueType, m_decimal));
}

int TExSpinEdit::asInteger() const
{
    return truncToInt(value());
}

double TExSpinEdit::checkValue(double value) const
{
    // Equal bounds turn clamping off, so the default 0..0 lets any value through.
    if (m_maxValue == m_minValue)
        return value;
    if (value < m_minValue)
        return m_minValue;
    if (value > m_maxValue)
        return m_maxValue;
    return value;
}

void TExSpinEdit::setValueType(TValueType type)
{
    if (type == m_valueType)
        return;
    const double v = value();
    m_valueType = type;
    // Integer types need a whole step: an increment of 0.4 rounds to 0 and then becomes 1.
    if (isIntegerType(type)) {
        m_increment = roundToInt(m_increment);
        if (m_increment == 0)
            m_increment = 1;
    }
    // The value was parsed with the old type and is now formatted with the new one.
    setValue(v);
}

void TExSpinEdit::setDecimal(int decimals)
{
    decimals = std::clamp(decimals, 0, 255);
    if (decimals == m_decimal)
        return;
    const double v = value();
    m_decimal = decimals;
    setValue(v);
}

bool TExSpinEdit::isValidChar(QChar c) const
{
    const char16_t u = c.unicode();
    // Characters below 32, backspace among them, pass so that editing keys work.
    bool ok = u == u'+' || u == u'-' || (u >= u'0' && u <= u'9') || u < 32;
    if (m_valueType == vtFloat) {
        // A separator or an E is refused once the text already holds one, even if the selection
        // would replace it.
        if (c == decimalSeparator() && !text().contains(decimalSeparator()))
            ok = true;
        if ((u == u'E' || u == u'e') && !text().toUpper().contains(u'E'))
            ok = true;
    } else if (m_valueType == vtHex) {
        if ((u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f'))
            ok = true;
    }
    // With the editor off, backspace and every printable character are refused; other control
    // characters still pass.
    if (!m_editorEnabled && (u == 8 || u >= 32))
        ok = false;
    return ok;
}

void TExSpinEdit::step(double delta, bool up)
{
    // A read-only edit beeps and does not step.
    if (isReadOnly()) {
        beep();
        return;
    }
    const QString old = text();
    // setValue's text change emits nothing here; OnChange is emitted once below, and the
    // comparison ignores letter case.
    m_changing = true;
    setValue(value() + delta);
    m_changing = false;
    if (text().compare(old, Qt::CaseInsensitive) != 0) {
        // Set by hand because a programmatic text write leaves the edit unmodified.
        setModified(true);
        emit OnChange();
    }
    // The step signals fire even when clamping left the text as it was.
    if (up)
        emit OnTopClick();
    else
        emit OnBottomClick();
}

void TExSpinEdit::upClick()
{
    step(m_increment, true);
}

void TExSpinEdit::downClick()
{
    step(-m_increment, false);
}

void TExSpinEdit::correct()
{
    const double v = value();
    if (checkValue(v) != v)
        setValue(v);
}

void TExSpinEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The arrows step instead of moving the caret, and the event stops here.
    if (m_arrowKeys && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        key == Qt::Key_Up ? upClick() : downClick();
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The dialog's default button acts on the value: correct it as leaving the field would.
        correct();
        QLineEdit::keyPressEvent(event); // ignored by the line edit, so it goes on to the dialog
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        if (canEdit())
            pasteLimited();
        event->accept();
        return;
    }
    // When the text may not be edited, every editing shortcut is swallowed.
    if (!canEdit()
        && (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Undo)
            || event->matches(QKeySequence::Redo) || event->matches(QKeySequence::Delete)
            || event->matches(QKeySequence::DeleteEndOfWord)
            || event->matches(QKeySequence::DeleteStartOfWord)
            || event->matches(QKeySequence::DeleteEndOfLine)
            || event->matches(QKeySequence::DeleteCompleteLine) || key == Qt::Key_Delete)) {
        event->accept();
        return;
    }
    QString typed = event->text();
    // Backspace is turned into character 8 so that isValidChar can refuse it when the editor is
    // off.
    if (key == Qt::Key_Backspace)
        typed = QString(QChar(8));
    // Delete is an editing key, not a typed character: X11 gives it the text U+007F, which the
    // filter would refuse.
    if (key == Qt::Key_Delete)
        typed.clear();
    if (!typed.isEmpty()) {
        for (QChar c : typed) {
            if (!isValidChar(c)) {
                beep();
                event->accept();
                return;
            }
        }
        const bool printable
            = std::any_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() >= 32; });
        // The selection is replaced, so it does not count: with a limit of 4, text 1234 and 23
        // selected, typing 5 gives 4 - 2 + 1 = 3 and is accepted.
        if (printable && m_maxLength > 0
            && text().size() - selectedText().size() + typed.size() > m_maxLength) {
            beep();
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TExSpinEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Composed input does not come as key presses: filter it the same way.
    QString commit;
    bool refused = false;
    for (QChar c : event->commitString()) {
        // Control characters are dropped from composed text.
        if (c.unicode() >= 32 && isValidChar(c))
            commit += c;
        else
            refused = true;
    }
    if (m_maxLength > 0) {
        // The room left beside the unselected text, never below zero.
        const qsizetype room = std::max<qsizetype>(0, m_maxLength - (text().size() - selectedText().size()));
        if (commit.size() > room) {
            commit.truncate(room);
            refused = true;
        }
    }
    if (refused)
        beep();
    // When the text may not be edited, the preedit and the commit are both emptied before the
    // event goes on.
    QInputMethodEvent filtered(canEdit() ? event->preeditString() : QString(),
        canEdit() ? event->attributes() : QList<QInputMethodEvent::Attribute>());
    if (canEdit())
        filtered.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
    event->accept();
}

void TExSpinEdit::pasteLimited()
{
    insertLimited(QGuiApplication::clipboard()->text());
}

void TExSpinEdit::insertLimited(const QString& pasted)
{
    // A one-line edit takes the first line.
    QString t = pasted;
    // Text stops at the first carriage return or line feed.
    const qsizetype nl = t.indexOf(QRegularExpression(u"[\r\n]"_s));
    if (nl >= 0)
        t.truncate(nl);
    if (m_maxLength > 0) {
        const qsizetype room = std::max<qsizetype>(0, m_maxLength - (text().size() - selectedText().size()));
        // With a limit of 6, text 12 and no selection, pasting 34567 inserts 3456.
        t.truncate(room);
    }
    insert(t);
}

void TExSpinEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // Our own menu, so that every editing route goes through the same checks as the keys.
    auto* menu = new QMenu(this);
    // The menu deletes itself once closed; popup does not wait for it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool edit = canEdit();
    auto add = [&](const QString& text, const char* name, bool enabled, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(enabled);
        // Paste is routed to pasteLimited so it passes the same length and line limits.
        connect(a, &QAction::triggered, this, slot);
    };
    add(tr("&Undo"), "edit-undo", edit && isUndoAvailable(), &QLineEdit::undo);
    add(tr("&Redo"), "edit-redo", edit && isRedoAvailable(), &QLineEdit::redo);
    menu->addSeparator();
    add(tr("Cu&t"), "edit-cut", edit && hasSelectedText() && echoMode() == Normal, &QLineEdit::cut);
    add(tr("&Copy"), "edit-copy", hasSelectedText() && echoMode() == Normal, &QLineEdit::copy);
    add(tr("&Paste"), "edit-paste", edit && !QGuiApplication::clipboard()->text().isEmpty(),
        &TExSpinEdit::pasteLimited);
    add(tr("Delete"), "edit-delete", edit && hasSelectedText(), &QLineEdit::del);
    menu->addSeparator();
    add(tr("Select All"), "select-all", !text().isEmpty(), &QLineEdit::selectAll);
    menu->popup(event->globalPos());
    event->accept();
}

void TExSpinEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Not when focus comes with the left button held, where the click itself places the caret.
    if (m_autoSelect && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TExSpinEdit::focusOutEvent(QFocusEvent* event)
{
    // The value is clamped before the line edit handles losing focus.
    correct();
    QLineEdit::focusOutEvent(event);
}

int TExSpinEdit::buttonWidth() const
{
    return m_button ? m_button->width() : 15;
}

void TExSpinEdit::setButtonKind(TSpinButtonKind kind)
{
    if (kind == m_buttonKind)
        return;
    m_buttonKind = kind;
    // Standard is the upright button split into top and bottom halves; diagonal otherwise.
    m_button->setVertical(kind == bkStandard);
    layoutButton();
}

void TExSpinEdit::layoutButton()
{
    if (!m_button)
        return;
    const int fw = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    // With height 21 and frame width 2, side is 17; the standard button is capped at 15 wide, the
    // diagonal one stays 17.
    const int side = std::max(1, height() - 2 * fw);
    const int w = m_buttonKind == bkStandard ? std::min(side, 15) : side;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The button sits inside the frame, at the right edge, or the left edge right to left.
    m_button->setGeometry(rtl ? fw : width() - fw - w, fw, w, side);
    // Typed text never runs under the button.
    if (rtl)
        setTextMargins(w + 2, 0, 0, 0);
    else
        setTextMargins(0, 0, w + 2, 0);
}

void TExSpinEdit::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    layoutButton();
}

void TExSpinEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    layoutButton();
}

void TExSpinEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        // A new font changes the line height, so the minimum is worked out again.
        setMinimumHeight(fontMetrics().height() + 4 + 1);
        layoutButton();
        break;
    case QEvent::LayoutDirectionChange:
    case QEvent::StyleChange:
        layoutButton();
        break;
    case QEvent::EnabledChange:
        // The button follows the edit's enabled state.
        if (m_button)
            m_button->setEnabled(isEnabled());
        break;
    default:
        break;
    }
}
