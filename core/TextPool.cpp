#include "core/TextPool.h"

QString TextPool::share(const QString& text)
{
    if (text.isEmpty())
        return text;
    const auto it = m_texts.constFind(text);
    if (it != m_texts.cend())
        return *it;
    // The pool's own storage, sized to the text: a text cut from a longer one would keep all of it.
    QString own(text.constData(), text.size());
    m_texts.insert(own);
    return own;
}

void TextPool::sweep()
{
    if (m_texts.size() < 2 * m_keptAtSweep + 64)
        return;
    for (auto it = m_texts.begin(); it != m_texts.end();) {
        if (it->isDetached()) // nobody but the pool holds it
            it = m_texts.erase(it);
        else
            ++it;
    }
    m_keptAtSweep = m_texts.size();
}
