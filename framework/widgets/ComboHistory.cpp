/*
 * Pushes a combo box's current text to the head of its list, newest first, trimming the oldest
 * items.
 */
#include "framework/widgets/ComboHistory.h"

#include <QComboBox>

void AddComboHistory(QComboBox* combo)
{
    if (!combo)
        return;
    const QString text = combo->currentText();
    // Only the first item is compared, so a text further down is added again.
    if (text.isEmpty() || (combo->count() > 0 && combo->itemText(0) == text))
        return;
    combo->insertItem(0, text);
    combo->setCurrentIndex(0);
    // qMax keeps the new item even when maxVisibleItems is 0.
    const int keep = qMax(1, combo->maxVisibleItems());
    while (combo->count() > keep)
        combo->removeItem(combo->count() - 1);
}
