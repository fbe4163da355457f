/*
 * Keeps the one process-wide hint, created on first use, and signals only real changes.
 */
#include "framework/AppHint.h"

AppHint* AppHint::instance()
{
    static AppHint* hint = new AppHint;
    return hint;
}

void AppHint::setHint(const QString& hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    emit hintChanged(m_hint);
}
