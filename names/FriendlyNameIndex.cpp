/*
 * Builds and queries the entry index. build() sorts each entry's usable address and host texts
 * into exact tables or substring automata, by the entry's partial flag, and then links the
 * automata. bestMatch() asks all four structures and keeps the highest entry number. The exact
 * tables store only entry numbers and read texts back through m_textOf, so whatever m_textOf reads
 * must stay valid while the index is used. SubstringMatcher is a trie held in one vector: each
 * node's children form a singly linked list, and the root also has a direct array for its ASCII
 * children.
 */
#include "names/FriendlyNameIndex.h"

#include <algorithm>
#include <deque>

// std::array {} zero-fills, and 0 is the root's own index, so every slot is set to -1 (no child)
// instead.
std::array<int, 128> FriendlyNameIndex::SubstringMatcher::emptyRoot()
{
    std::array<int, 128> root {};
    root.fill(-1);
    return root;
}

// Back to a lone root with no children. The root is kept because every walk starts at index 0.
void FriendlyNameIndex::SubstringMatcher::clear()
{
    m_nodes.assign(1, Node());
    m_rootAscii = emptyRoot();
}

// A root child for an ASCII code unit is one array read. Every other lookup walks the parent's
// child list, so its cost grows with that node's fan-out. Returns -1 when there is no such child.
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

// The new node goes at the head of the parent's child list, so siblings are listed newest first.
// Its index is taken before push_back, which may move the vector but leaves indices unchanged. The
// root's ASCII array is kept in step so child() finds the node.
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
    // An empty text would set best on the root and so match every non-empty text.
    if (text.isEmpty())
        return;
    // Walks or extends the trie one code unit at a time: adding "10.0" and then "10.1" shares the
    // nodes for "10." and branches only at the last unit.
    int node = 0;
    for (const QChar ch : text) {
        const int next = child(node, ch.unicode());
        node = next >= 0 ? next : addChild(node, ch.unicode());
    }
    m_nodes[size_t(node)].best = std::max(m_nodes[size_t(node)].best, number);
}

void FriendlyNameIndex::SubstringMatcher::build()
{
    m_nodes.shrink_to_fit(); // grown by doubling while the texts were added
    // Breadth first, so a node's failure target (a shorter text) is done before the node.
    std::deque<int> queue;
    // Depth-one nodes fail to the root, and they seed the breadth-first queue.
    for (int n = m_nodes[0].firstChild; n >= 0; n = m_nodes[size_t(n)].next) {
        m_nodes[size_t(n)].fail = 0;
        queue.push_back(n);
    }
    while (!queue.empty()) {
        const int node = queue.front();
        queue.pop_front();
        for (int n = m_nodes[size_t(node)].firstChild; n >= 0; n = m_nodes[size_t(n)].next) {
            const char16_t c = m_nodes[size_t(n)].ch;
            // Starts from the parent's failure target and follows failure links until some state
            // has a child for c, or the root is reached. For example, with "ab" (3) and "b" (5),
            // "ab" fails to "b", which was done earlier at depth one, so the best of "ab" becomes
            // 5.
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

// One pass over text. On a missing child the walk falls back along failure links until a child
// exists, or else restarts at the root. Each state's best already covers every text ending there.
// For example, with "ab" (3) and "b" (5), "xab" visits the root, "a" and "ab", and returns 5.
int FriendlyNameIndex::SubstringMatcher::highestIn(QStringView text) const
{
    // With nothing added there is only the root, and nothing can match.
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

namespace {

// Mixes in each UTF-16 code unit, then xors the high bits down, because the table uses only the
// low bits (the mask).
size_t textHash(QStringView text)
{
    size_t h = 0xCBF29CE484222325ull;
    for (const QChar c : text)
        h = (h ^ c.unicode()) * 0x100000001B3ull;
    return h ^ (h >> 31);
}

} // namespace

void FriendlyNameIndex::ExactTable::build(
    const std::vector<std::pair<QString, int>>& texts, const TextOf& textOf, bool host)
{
    // The smallest power of two from 16 with capacity*3 >= size*4+4 keeps the table under about
    // three-quarters full, so find()'s probe always reaches a free slot. For example, 20 texts
    // need 84: 16*3=48 is too small, and 32*3=96 gives 32 slots.
    size_t capacity = 16;
    while (capacity * 3 < texts.size() * 4 + 4)
        capacity *= 2;
    m_slots.assign(capacity, -1);
    const size_t mask = capacity - 1;
    for (const auto& [text, number] : texts) {
        for (size_t i = textHash(text) & mask;; i = (i + 1) & mask) {
            qint32& slot = m_slots[i];
            // A free slot takes the number. A slot holding an entry with the same text keeps the
            // higher number, so duplicate texts share one slot.
            if (slot < 0 || QAnyStringView::equal(textOf(slot, host), text)) {
                slot = std::max(slot, qint32(number));
                break;
            }
        }
    }
}

int FriendlyNameIndex::ExactTable::find(QStringView text, const TextOf& textOf, bool host) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    // Linear probing from the hashed slot until a text equal through textOf, or a free slot, is
    // found. An unbuilt table gives -1.
    for (size_t i = textHash(text) & mask;; i = (i + 1) & mask) {
        const qint32 slot = m_slots[i];
        if (slot < 0)
            return -1;
        if (QAnyStringView::equal(textOf(slot, host), text))
            return slot;
    }
}

void FriendlyNameIndex::build(
    int count, TextOf textOf, const std::function<bool(int)>& partialOf, const QString& emptyMarker)
{
    // The automata must be cleared because add() accumulates. The exact tables are reassigned by
    // their own build().
    m_partialIp.clear();
    m_partialHost.clear();
    // Set before the tables are built, because both of them compare texts through m_textOf.
    m_textOf = std::move(textOf);
    m_count = count;
    const auto usable
        = [&emptyMarker](const QString& text) { return !text.isEmpty() && text != emptyMarker; };
    // The exact texts while the tables are built (then dropped: the tables ask m_textOf).
    std::vector<std::pair<QString, int>> exactIp;
    std::vector<std::pair<QString, int>> exactHost;
    for (int i = 0; i < m_count; ++i) {
        const QString ip = m_textOf(i, false).toString();
        const QString host = m_textOf(i, true).toString();
        // An entry's address and host are placed independently; one that is empty or equals
        // emptyMarker is left out of both sides.
        if (partialOf(i)) {
            if (usable(ip))
                m_partialIp.add(ip, i);
            if (usable(host))
                m_partialHost.add(host, i);
        } else {
            if (usable(ip))
                exactIp.emplace_back(ip, i);
            if (usable(host))
                exactHost.emplace_back(host, i);
        }
    }
    m_exactIp.build(exactIp, m_textOf, false);
    m_exactHost.build(exactHost, m_textOf, true);
    m_partialIp.build();
    m_partialHost.build();
}

void FriendlyNameIndex::build(const std::vector<Texts>& entries, const QString& emptyMarker)
{
    // Copied first, so the lambdas read m_own, which the index owns. A second call replaces the
    // copy and rebuilds everything.
    m_own = entries;
    build(
        int(m_own.size()),
        [this](int entry, bool host) -> QAnyStringView {
            const Texts& t = m_own[size_t(entry)];
            return host ? t.host : t.ip;
        },
        [this](int entry) { return m_own[size_t(entry)].partial; }, emptyMarker);
}

int FriendlyNameIndex::bestMatch(const QString& remoteIp, const QString& resolvedHost) const
{
    // All four parts give -1 when nothing matches. For example, an exact address match of entry 2
    // and a partial host match of entry 7 give 7.
    if (m_count == 0)
        return -1;
    int best = m_exactIp.find(remoteIp, m_textOf, false);
    best = std::max(best, m_exactHost.find(resolvedHost, m_textOf, true));
    best = std::max(best, m_partialIp.highestIn(remoteIp));
    best = std::max(best, m_partialHost.highestIn(resolvedHost));
    return best;
}
