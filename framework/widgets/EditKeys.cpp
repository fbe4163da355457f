#include "framework/widgets/EditKeys.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// A widget that puts the text of the keys it gets into its contents. A spin box and a combo box
// hand their keys straight to their inner line edit (a call, not an event), so they are filtered
// themselves.
bool takesText(const QObject* object)
{
    if (qobject_cast<const QLineEdit*>(object) || qobject_cast<const QAbstractSpinBox*>(object)
        || qobject_cast<const QTextEdit*>(object) || qobject_cast<const QPlainTextEdit*>(object))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(object);
    return combo && combo->isEditable();
}

} // namespace

EditKeyFilter::EditKeyFilter(QObject* parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

EditKeyFilter::~EditKeyFilter()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool EditKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->text().isEmpty() || !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
        || !takesText(watched))
        return false;
    // The same key without its text. Shortcuts and mnemonics had their turn before the key was
    // delivered; what the edit ignores of the copy goes on to its parents as any key does.
    QKeyEvent bare(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
        key->nativeModifiers(), QString(), key->isAutoRepeat(), quint16(key->count()), key->device());
    QCoreApplication::sendEvent(watched, &bare);
    // The original, text and all, goes no further.
    key->accept();
    return true;
}
