#pragma once

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include <QAnyStringView>
#include <QString>
#include <QStringView>

// The recognized names' entries indexed for matching, so naming a list of rows costs time that
// grows with the rows, not with rows x entries.
//
// Implementation notes
// - An entry matches a row when its address text equals (exact) or occurs in (partial) the row's
//   address, or its host text equals or occurs in the row's resolved host; the entry with the
//   highest number wins (the last section in the file).
// - Exact texts go into two open-addressing tables (address, host) of entry numbers, the highest per
//   text; a table holds no text of its own but asks the entries' owner for it to confirm a match.
// - Partial texts go into two substring automata (Aho-Corasick over UTF-16 code units, as
//   QString::contains compares), one for addresses and one for hosts. Each state keeps the highest
//   entry number of every text that ends there, its failure links' included, so one pass over the
//   row's text gives the winner: O(length of the text) per row, whatever the number of entries.
class FriendlyNameIndex final {
public:
    FriendlyNameIndex() = default;
    FriendlyNameIndex(const FriendlyNameIndex&) = delete;
    FriendlyNameIndex& operator=(const FriendlyNameIndex&) = delete;

    // Entry numbers are their positions; a text that is empty or the marker of an empty value is
    // left out (it matches nothing).
    struct Texts {
        QString host;
        QString ip;
        bool partial = false;
    };
    // The text of an entry (its host when host is true, else its address), as long as the index is
    // used: the index keeps no copy of the exact texts.
    using TextOf = std::function<QAnyStringView(int entry, bool host)>;
    // Indexes count entries whose texts textOf gives and whose partial flag partialOf gives.
    void build(int count, TextOf textOf, const std::function<bool(int entry)>& partialOf,
        const QString& emptyMarker);
    // Indexes entries held by the index itself.
    void build(const std::vector<Texts>& entries, const QString& emptyMarker);
    // The highest entry number that matches the row's address and resolved host, or -1.
    int bestMatch(const QString& remoteIp, const QString& resolvedHost) const;
    bool isEmpty() const { return m_count == 0; }

    // Finds the highest number of the texts that occur in a text.
    class SubstringMatcher final {
    public:
        // Adds a non-empty text with its number; a text added twice keeps the higher one.
        void add(QStringView text, int number);
        // Links the automaton; call once after the last add().
        void build();
        // The highest number of the added texts that occur in text, or -1.
        int highestIn(QStringView text) const;
        bool isEmpty() const { return m_nodes.size() <= 1; }
        void clear();

    private:
        struct Node {
            int firstChild = -1;
            int next = -1; // the next child of the same parent
            int fail = 0;
            int best = -1;
            char16_t ch = 0;
        };
        int child(int node, char16_t c) const;
        int addChild(int node, char16_t c);

        std::vector<Node> m_nodes = std::vector<Node>(1); // 0 is the root
        std::array<int, 128> m_rootAscii = emptyRoot(); // the root's children for ASCII, -1 none
        static std::array<int, 128> emptyRoot();
    };

private:
    // Entry numbers by text: open addressing over one array, -1 a free slot.
    class ExactTable final {
    public:
        void build(const std::vector<std::pair<QString, int>>& texts, const TextOf& textOf, bool host);
        int find(QStringView text, const TextOf& textOf, bool host) const;

    private:
        std::vector<qint32> m_slots;
    };

    ExactTable m_exactIp;
    ExactTable m_exactHost;
    SubstringMatcher m_partialIp;
    SubstringMatcher m_partialHost;
    TextOf m_textOf;
    std::vector<Texts> m_own; // the entries of build(entries), which m_textOf reads
    int m_count = 0;
};
