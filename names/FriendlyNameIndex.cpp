#include "names/FriendlyNameIndex.h"

#include <algorithm>
#include <deque>

std::array<int, 128> FriendlyNameIndex::SubstringMatcher::emptyRoot()
{
    std::array<int, 128> root {};
    root.fill(-1);
    return root;
}

void FriendlyNameIndex::SubstringMatcher::clear()
{
    m_nodes.assign(1, Node());
    m_rootAscii = emptyRoot();
}

int FriendlyNameIndex::SubstringMatcher::child(int node, char16_t c) const
{
    if (node == 0 && c < 128)
        return m_rootAscii[c];
    for (int n = m_nodes[size_t(node)].firstChild; n >= 0; n = m_nodes[size_t(n)].next) {
        if (m_nodes[size_t(n)].ch == c)
            return n;
    }
    return -1;
}

int FriendlyNameIndex::SubstringMatcher::addChild(int node, char16_t c)
{
    const int n = int(m_nodes.size());
    Node added;
    added.ch = c;
    added.next = m_nodes[size_t(node)].firstChild;
    m_nodes.push_back(added);
    m_nodes[size_t(node)].firstChild = n;
    if (node == 0 && c < 128)
        m_rootAscii[c] = n;
    return n;
}

void FriendlyNameIndex::SubstringMatcher::add(QStringView text, int number)
{
    if (text.isEmpty())
        return;
    int node = 0;
    for (const QChar ch : text) {
        const int next = child(node, ch.unicode());
        node = next >= 0 ? next : addChild(node, ch.unicode());
    }
    m_nodes[size_t(node)].best = std::max(m_nodes[size_t(node)].best, number);
}

void FriendlyNameIndex::SubstringMatcher::build()
{
    // Breadth first, so a node's failure target (a shorter text) is done before the node.
    std::deque<int> queue;
    for (int n = m_nodes[0].firstChild; n >= 0; n = m_nodes[size_t(n)].next) {
        m_nodes[size_t(n)].fail = 0;
        queue.push_back(n);
    }
    while (!queue.empty()) {
        const int node = queue.front();
        queue.pop_front();
        for (int n = m_nodes[size_t(node)].firstChild; n >= 0; n = m_nodes[size_t(n)].next) {
            const char16_t c = m_nodes[size_t(n)].ch;
            int f = m_nodes[size_t(node)].fail;
            while (f != 0 && child(f, c) < 0)
                f = m_nodes[size_t(f)].fail;
            const int target = child(f, c);
            m_nodes[size_t(n)].fail = target >= 0 && target != n ? target : 0;
            // Every text that ends at the failure target also ends here.
            m_nodes[size_t(n)].best
                = std::max(m_nodes[size_t(n)].best, m_nodes[size_t(m_nodes[size_t(n)].fail)].best);
            queue.push_back(n);
        }
    }
}

int FriendlyNameIndex::SubstringMatcher::highestIn(QStringView text) const
{
    if (isEmpty())
        return -1;
    int best = -1;
    int state = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        int next = child(state, c);
        while (next < 0 && state != 0) {
            state = m_nodes[size_t(state)].fail;
            next = child(state, c);
        }
        state = next >= 0 ? next : 0;
        best = std::max(best, m_nodes[size_t(state)].best);
    }
    return best;
}

void FriendlyNameIndex::build(const std::vector<Texts>& entries, const QString& emptyMarker)
{
    m_exactIp.clear();
    m_exactHost.clear();
    m_partialIp.clear();
    m_partialHost.clear();
    m_count = int(entries.size());
    const auto usable
        = [&emptyMarker](const QString& text) { return !text.isEmpty() && text != emptyMarker; };
    const auto keepHighest = [](QHash<QString, int>& hash, const QString& text, int number) {
        int& slot = hash[text];
        slot = std::max(slot, number);
    };
    for (int i = 0; i < m_count; ++i) {
        const Texts& e = entries[size_t(i)];
        if (e.partial) {
            if (usable(e.ip))
                m_partialIp.add(e.ip, i);
            if (usable(e.host))
                m_partialHost.add(e.host, i);
        } else {
            if (usable(e.ip))
                keepHighest(m_exactIp, e.ip, i);
            if (usable(e.host))
                keepHighest(m_exactHost, e.host, i);
        }
    }
    m_partialIp.build();
    m_partialHost.build();
}

int FriendlyNameIndex::bestMatch(const QString& remoteIp, const QString& resolvedHost) const
{
    int best = -1;
    if (const auto it = m_exactIp.constFind(remoteIp); it != m_exactIp.cend())
        best = *it;
    if (const auto it = m_exactHost.constFind(resolvedHost); it != m_exactHost.cend())
        best = std::max(best, *it);
    best = std::max(best, m_partialIp.highestIn(remoteIp));
    best = std::max(best, m_partialHost.highestIn(resolvedHost));
    return best;
}
