/*
 * A QDialog base whose plain Escape either closes through close() or passes on as an ordinary key,
 * and whose free-on-close is the WA_DeleteOnClose attribute.
 */
#include "framework/widgets/Form.h"

#include <QKeyEvent>

TForm::TForm(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
}

void TForm::setFreeOnClose(bool on)
{
    setAttribute(Qt::WA_DeleteOnClose, on);
}

bool TForm::freeOnClose() const
{
    return testAttribute(Qt::WA_DeleteOnClose);
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    // Escape with any modifier goes on to QDialog's handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_closeOnEscape) {
            event->accept();
            close();
        } else {
            // Not QDialog's handler, which would reject and hide the window.
            QWidget::keyPressEvent(event);
        }
        return;
    }
    QDialog::keyPressEvent(event);
}
