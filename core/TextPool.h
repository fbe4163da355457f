#pragma once

#include <QSet>
#include <QString>

// Equal texts of many rows held once. The rows of a busy machine repeat a few texts thousands of
// times (the local address and host name, the remote hosts, the process names): handed through
// share(), each row holds the pool's copy, which shares its storage with every other row that
// holds the same text. GUI thread only (the texts' reference counts are the rows').
class TextPool final {
public:
    // An equal text whose storage the pool shares; the empty text as it is. O(length).
    QString share(const QString& text);
    // Drops the texts that only the pool still holds, once the pool has doubled since the last
    // sweep (so the sweeps cost O(1) per text shared, amortised).
    void sweep();
    qsizetype size() const { return m_texts.size(); }

private:
    QSet<QString> m_texts;
    qsizetype m_keptAtSweep = 0;
};
