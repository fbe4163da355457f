// The six colour reductions to an 8-bit palette. Each works on the bitmap's rows bottom-up, in the
// order of the stored file, so that the slot order of the popularity table and the channel of the
// channel cycle are those of the file's rows.
#include "toolkit/extended/ExGraph.h"

#include <algorithm>
#include <climits>

namespace ExGraph {

namespace {

    // For each of the 4, 6, 7 and 8 level counts, holds the channel values of the levels and, for
    // each byte value, the index of the nearest level. Because the comparison is strict, the lower
    // level wins a tie. For example, with 4 levels, 42 maps to 0 and 43 maps to 1; with 7 levels,
    // 64 is 21 away from both 43 and 85 and maps to 1.
    struct LevelTables {
        std::array<std::array<uint8_t, 256>, 9> nearest {};
        std::array<std::vector<int>, 9> levels;
        LevelTables()
        {
            levels[4] = { 0, 85, 170, 255 };
            levels[6] = { 0, 51, 102, 153, 204, 255 };
            levels[7] = { 0, 43, 85, 128, 170, 213, 255 };
            levels[8] = { 0, 36, 73, 109, 146, 182, 219, 255 };
            for (int n : { 4, 6, 7, 8 }) {
                for (int v = 0; v < 256; ++v) {
                    int best = 0;
                    for (int i = 1; i < n; ++i) {
                        if (std::abs(levels[n][i] - v) < std::abs(levels[n][best] - v))
                            best = i;
                    }
                    nearest[n][v] = uint8_t(best);
                }
            }
        }
    };

    const LevelTables& tables()
    {
        // The table is built on the first call. A function-local static is initialised only once,
        // even when calls run concurrently.
        static const LevelTables t;
        return t;
    }

    // Visits every pixel bottom-up (file order): f(row index in the file, column, colour, output index).
    template <typename F> void forEachFilePixel(const Bitmap& b, F&& f)
    {
        for (int fileRow = 0; fileRow < b.height; ++fileRow) {
            const size_t row = size_t(b.height - 1 - fileRow) * size_t(b.width);
            for (int x = 0; x < b.width; ++x)
                f(fileRow, x, b.pixels[row + size_t(x)], row + size_t(x));
        }
    }

    // Palette entries that no colour fills are set to this grey.
    constexpr Rgb kGrey128 = MakeRgb(128, 128, 128);

    int distance2(Rgb a, Rgb b)
    {
        const int dr = RedOf(a) - RedOf(b);
        const int dg = GreenOf(a) - GreenOf(b);
        const int db = BlueOf(a) - BlueOf(b);
        return dr * dr + dg * dg + db * db;
    }

    // Popularity: a 5191-slot table of at most 2049 masked colours, coarsened B, R, G, ... on overflow.
    constexpr int kSlots = 5191;
    // When a new colour arrives while this many are already present, the masks are coarsened.
    constexpr int kMaxDistinct = 2049;

    struct Slot {
        Rgb color = 0;
        uint32_t count = 0;
        bool used = false;
        uint8_t index = 0;
    };

    // Hashes (r + g)(b + g)(r + b) mod 5191 and then probes linearly until it reaches the colour
    // or a free slot. For example, r = g = b = 10 gives 8000 mod 5191 = 2809. The table never
    // fills, because at most 2049 slots are used, so the probe always ends.
    int slotOf(const std::vector<Slot>& table, Rgb c)
    {
        const int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
        int h = int((int64_t(r + g) * (b + g) * (r + b)) % kSlots);
        while (table[size_t(h)].used && table[size_t(h)].color != c)
            h = (h + 1) % kSlots;
        return h;
    }

    void popularity(const Bitmap& bm, int wanted, Reduced& out)
    {
        std::array<int, 3> masks { 255, 255, 255 }; // r, g, b
        const int order[3] = { 2, 0, 1 }; // blue, red, green
        int turn = 0;
        std::vector<Slot> table(kSlots);
        int distinct = 0;
        auto masked = [&](Rgb c) {
            return MakeRgb(RedOf(c) & masks[0], GreenOf(c) & masks[1], BlueOf(c) & masks[2]);
        };
        bool restart = true;
        // On overflow, the lowest bit still kept of the next channel is cleared, in the order
        // blue, red, green (255, then 254, then 252, and so on), and the whole image is counted
        // again from an empty table. Each pass keeps fewer colours, so the loop ends.
        while (restart) {
            restart = false;
            std::fill(table.begin(), table.end(), Slot {});
            distinct = 0;
            for (int fileRow = 0; fileRow < bm.height && !restart; ++fileRow) {
                const size_t row = size_t(bm.height - 1 - fileRow) * size_t(bm.width);
                for (int x = 0; x < bm.width; ++x) {
                    const Rgb c = masked(bm.pixels[row + size_t(x)]);
                    Slot& s = table[size_t(slotOf(table, c))];
                    if (!s.used) {
                        if (distinct == kMaxDistinct) {
                            int& m = masks[size_t(order[turn % 3])];
                            m = (m << 1) & 0xFF;
                            ++turn;
                            restart = true;
                            break;
                        }
                        s.used = true;
                        s.color = c;
                        ++distinct;
                    }
                    ++s.count;
                }
            }
        }
        // The palette picks among the used slots, in slot order. Every used slot was counted at least
        // once and a chosen one's count drops to 0, so the first slot of the highest count is always
        // one not chosen yet: the most frequent colour left, the first one on a tie.
        std::vector<size_t> usedSlots;
        usedSlots.reserve(size_t(distinct));
        for (size_t s = 0; s < table.size(); ++s) {
            if (table[s].used)
                usedSlots.push_back(s);
        }
        // When there are fewer colours than wanted, all of them are chosen, and popularity leaves
        // colorsUsed at 0.
        const int chosen = int(std::min(size_t(wanted), usedSlots.size()));
        std::vector<bool> isChosen(kSlots, false);
        for (int i = 0; i < chosen; ++i) {
            const size_t best = *std::max_element(usedSlots.begin(), usedSlots.end(),
                [&](size_t a, size_t b) { return table[a].count < table[b].count; });
            isChosen[best] = true;
            table[best].count = 0;
            table[best].index = uint8_t(i);
            out.palette[size_t(i)] = table[best].color;
        }
        for (int i = chosen; i < 256; ++i)
            out.palette[size_t(i)] = kGrey128;
        // Slots left unchosen exist only when all wanted entries were filled, so the candidates
        // are exactly the chosen colours. Each such slot takes the nearest one, and the lower
        // index wins a tie.
        const int candidates = std::min(wanted, 256);
        for (int s = 0; s < kSlots; ++s) {
            Slot& slot = table[size_t(s)];
            if (!slot.used || isChosen[size_t(s)])
                continue;
            int best = 0;
            for (int i = 1; i < candidates; ++i) {
                if (distance2(out.palette[size_t(i)], slot.color)
                    < distance2(out.palette[size_t(best)], slot.color))
                    best = i;
            }
            slot.index = uint8_t(best);
        }
        // Each pixel is masked with the final masks so that it finds its slot again.
        forEachFilePixel(bm, [&](int, int, Rgb c, size_t at) {
            out.indexes[at] = table[size_t(slotOf(table, masked(c)))].index;
        });
    }

    // Median cut on a 4-bit-per-channel histogram.
    struct Box {
        // Each cell is a 12-bit id made of the top 4 bits of red, green and blue. lo and hi bound
        // the box per channel on the 0 to 255 scale.
        std::vector<int> cells;
        uint64_t pixels = 0;
        std::array<int, 3> lo { 0, 0, 0 };
        std::array<int, 3> hi { 255, 255, 255 };
    };

    int channelValue(int cell, int ch)
    {
        // Channel 0 is red (bits 8 to 11), 1 is green and 2 is blue. For example, cell 0x4A2 gives
        // red 4, green 10 and blue 2.
        return (cell >> (8 - 4 * ch)) & 15;
    }

    void insertionSort(std::vector<int>& a, int l, int r, int ch)
    {
        for (int i = l + 1; i <= r; ++i) {
            const int v = a[size_t(i)];
            int j = i - 1;
            while (j >= l && channelValue(a[size_t(j)], ch) > channelValue(v, ch)) {
                a[size_t(j + 1)] = a[size_t(j)];
                --j;
            }
            a[size_t(j + 1)] = v;
        }
    }

    void quickSort(std::vector<int>& a, int l, int r, int ch)
    {
        // Hoare partitioning around the middle cell's value. The method recurses on the left part
        // and loops on the right, and leaves parts of 7 cells or fewer to the insertion sort. The
        // resulting order of equal values is not stable.
        while (r - l + 1 > 7) {
            int i = l, j = r;
            const int p = channelValue(a[size_t((l + r) / 2)], ch);
            do {
                while (channelValue(a[size_t(i)], ch) < p)
                    ++i;
                while (channelValue(a[size_t(j)], ch) > p)
                    --j;
                if (i <= j) {
                    std::swap(a[size_t(i)], a[size_t(j)]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (l < j)
                quickSort(a, l, j, ch);
            l = i;
        }
        if (l < r)
            insertionSort(a, l, r, ch);
    }

    void medianCut(const Bitmap& bm, Reduced& out)
    {
        std::vector<uint64_t> histogram(4096, 0);
        auto cellOf
            = [](Rgb c) { return ((RedOf(c) >> 4) << 8) | ((GreenOf(c) >> 4) << 4) | (BlueOf(c) >> 4); };
        for (Rgb c : bm.pixels)
            ++histogram[size_t(cellOf(c))];
        std::vector<Box> boxes(1);
        for (int c = 0; c < 4096; ++c) {
            if (histogram[size_t(c)]) {
                boxes[0].cells.push_back(c);
                boxes[0].pixels += histogram[size_t(c)];
            }
        }
        // Boxes are split until there are 256 or none has two cells left. The box and channel with
        // the widest range win, with the first box and the channel order red, green, blue deciding
        // a tie.
        while (boxes.size() < 256) {
            int pick = -1, channel = 0, widest = -1;
            for (size_t b = 0; b < boxes.size(); ++b) {
                if (boxes[b].cells.size() < 2)
                    continue;
                for (int ch = 0; ch < 3; ++ch) {
                    const int range = boxes[b].hi[size_t(ch)] - boxes[b].lo[size_t(ch)];
                    if (range > widest) {
                        widest = range;
                        pick = int(b);
                        channel = ch;
                    }
                }
            }
            if (pick < 0)
                break;
            Box& box = boxes[size_t(pick)];
            const int n = int(box.cells.size());
            quickSort(box.cells, 0, n - 1, channel);
            // The cut keeps leading cells while their pixel total stays within half the box, but
            // always keeps at least 1 cell and at most n − 1, so neither side is empty. For
            // example, with counts 5, 1, 1, 10, half is 8, so the first three cells stay and the
            // cell with 10 moves to the new box.
            const uint64_t half = box.pixels / 2;
            uint64_t sum = histogram[size_t(box.cells[0])];
            int kept = 1;
            while (kept < n - 1 && sum + histogram[size_t(box.cells[size_t(kept)])] <= half) {
                sum += histogram[size_t(box.cells[size_t(kept)])];
                ++kept;
            }
            Box split;
            split.cells.assign(box.cells.begin() + kept, box.cells.end());
            split.pixels = box.pixels - sum;
            split.lo = box.lo;
            split.hi = box.hi;
            // Only the split channel's bounds move, to the cell values at the cut on the 0 to 255
            // scale.
            split.lo[size_t(channel)] = 16 * channelValue(split.cells.front(), channel);
            box.cells.resize(size_t(kept));
            box.pixels = sum;
            box.hi[size_t(channel)] = 16 * channelValue(box.cells.back(), channel);
            boxes.push_back(std::move(split));
        }
        std::vector<uint8_t> boxOfCell(4096, 0);
        for (size_t b = 0; b < boxes.size(); ++b) {
            std::array<int, 3> sums { 0, 0, 0 };
            for (int cell : boxes[b].cells) {
                boxOfCell[size_t(cell)] = uint8_t(b);
                for (int ch = 0; ch < 3; ++ch)
                    sums[size_t(ch)] += channelValue(cell, ch);
            }
            const int n = std::max<int>(1, int(boxes[b].cells.size()));
            std::array<int, 3> c {};
            for (int ch = 0; ch < 3; ++ch)
                c[size_t(ch)] = (sums[size_t(ch)] * 16 + 15) / n;
            if (c[0] <= 16 && c[1] <= 16 && c[2] <= 16)
                c = { 0, 0, 0 };
            out.palette[b] = MakeRgb(c[0], c[1], c[2]);
        }
        for (size_t b = boxes.size(); b < 256; ++b)
            out.palette[b] = MakeRgb(0, 0, 0);
        // An image with no pixels reports 0 colours used.
        out.colorsUsed = boxes[0].cells.empty() ? 0 : uint32_t(boxes.size());
        for (size_t i = 0; i < bm.pixels.size(); ++i)
            out.indexes[i] = boxOfCell[size_t(cellOf(bm.pixels[i]))];
    }

    // Palette index (r × ng + g) × nb + b fills 7 × 8 × 4 = 224 or 6 × 6 × 6 = 216 entries. For
    // example, with 7-8-4, pixel (255, 0, 128) gives red level 6, green level 0 and blue level 2
    // (128 is nearer 170 than 85), so its index is (6 × 8 + 0) × 4 + 2 = 194.
    void cube(const Bitmap& bm, int nr, int ng, int nb, Reduced& out)
    {
        const LevelTables& t = tables();
        for (int r = 0; r < nr; ++r)
            for (int g = 0; g < ng; ++g)
                for (int b = 0; b < nb; ++b)
                    out.palette[size_t((r * ng + g) * nb + b)] = MakeRgb(t.levels[size_t(nr)][size_t(r)],
                        t.levels[size_t(ng)][size_t(g)], t.levels[size_t(nb)][size_t(b)]);
        const int used = nr * ng * nb;
        for (int i = used; i < 256; ++i)
            out.palette[size_t(i)] = kGrey128;
        out.colorsUsed = uint32_t(used);
        for (size_t i = 0; i < bm.pixels.size(); ++i) {
            const Rgb c = bm.pixels[i];
            out.indexes[i] = uint8_t(
                (t.nearest[size_t(nr)][size_t(RedOf(c))] * ng + t.nearest[size_t(ng)][size_t(GreenOf(c))])
                    * nb
                + t.nearest[size_t(nb)][size_t(BlueOf(c))]);
        }
    }

    // Each pixel keeps a single channel, chosen by (file row + x) mod 3, in 64 steps of 4: entries
    // 0 to 63 are red, 64 to 127 green and 128 to 191 blue. Because rows are counted from the
    // bottom, the channel a pixel keeps depends on the image height. colorsUsed stays 0.
    void channelCycle(const Bitmap& bm, Reduced& out)
    {
        for (int i = 0; i < 64; ++i) {
            out.palette[size_t(i)] = MakeRgb(4 * i, 0, 0);
            out.palette[size_t(64 + i)] = MakeRgb(0, 4 * i, 0);
            out.palette[size_t(128 + i)] = MakeRgb(0, 0, 4 * i);
        }
        for (int i = 192; i < 256; ++i)
            out.palette[size_t(i)] = MakeRgb(0, 0, 0);
        forEachFilePixel(bm, [&](int fileRow, int x, Rgb c, size_t at) {
            switch ((fileRow + x) % 3) {
            case 0:
                out.indexes[at] = uint8_t(RedOf(c) >> 2);
                break;
            case 1:
                out.indexes[at] = uint8_t(64 + (GreenOf(c) >> 2));
                break;
            default:
                out.indexes[at] = uint8_t(128 + (BlueOf(c) >> 2));
                break;
            }
        });
    }

    void grayscale(const Bitmap& bm, Reduced& out)
    {
        for (int i = 0; i < 256; ++i)
            out.palette[size_t(i)] = MakeRgb(i, i, i);
        for (size_t i = 0; i < bm.pixels.size(); ++i) {
            const Rgb c = bm.pixels[i];
            // The weights sum to 256, so white maps to (256 × 255) >> 8 = 255. colorsUsed stays 0.
            out.indexes[i] = uint8_t((77 * RedOf(c) + 150 * GreenOf(c) + 29 * BlueOf(c)) >> 8);
        }
    }

} // namespace

int NearestLevel(int levels, int value)
{
    // A level count other than 4, 6, 7 or 8, or a value outside 0 to 255, gives 0.
    if ((levels != 4 && levels != 6 && levels != 7 && levels != 8) || value < 0 || value > 255)
        return 0;
    return tables().nearest[size_t(levels)][size_t(value)];
}

Reduced ReduceColors(const Bitmap& bitmap, TReductionMethod method, int wanted)
{
    Reduced out;
    // There is one output index per entry of pixels, so only true-colour input produces indexes.
    // Only popularity uses wanted, clamped to 1 to 256. A method outside the enum leaves an
    // all-zero palette and all-zero indexes.
    out.indexes.assign(bitmap.pixels.size(), 0);
    switch (method) {
    case rmPopularity:
        popularity(bitmap, std::clamp(wanted, 1, 256), out);
        break;
    case rmMedianCut:
        medianCut(bitmap, out);
        break;
    case rmCube784:
        cube(bitmap, 7, 8, 4, out);
        break;
    case rmCube666:
        cube(bitmap, 6, 6, 6, out);
        break;
    case rmChannelCycle:
        channelCycle(bitmap, out);
        break;
    case rmGrayscale:
        grayscale(bitmap, out);
        break;
    }
    return out;
}

} // namespace ExGraph
