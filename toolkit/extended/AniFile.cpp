// The animated cursor reader. All sizes are 64-bit and checked against what remains before any
// read; a chunk larger than what remains ends the walk (or its list), so a truncated file keeps
// the frames read so far.
#include "toolkit/extended/AniFile.h"

#include <algorithm>
#include <cstring>
#include <map>

#include <QCoreApplication>
#include <QFile>

#include "framework/MessageBox.h"

namespace {

// Reads four bytes as a little-endian unsigned value; the caller must already have checked that
// four bytes remain.
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

[[noreturn]] void readError()
{
    throw ExGraph::EReadError(QStringLiteral("Stream read error"));
}

bool isId(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

// Rounds an odd RIFF chunk size up to the next even number, because chunks are word-aligned: 5
// becomes 6, and 6 stays 6.
uint64_t padded(uint64_t size)
{
    return size + (size & 1);
}

// The first (up to) four bytes of a chunk as a little-endian value.
uint32_t partialValue(const uint8_t* p, uint64_t n)
{
    // Fewer than four bytes fill only the low bytes: n = 2 with bytes 34 12 gives 0x1234, and n =
    // 0 gives 0.
    uint32_t v = 0;
    for (uint64_t i = 0; i < std::min<uint64_t>(n, 4); ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// At most 255 bytes are examined; the text ends at the first zero byte among them, or at the limit
// when there is none.
QString latin1Text(const uint8_t* p, uint64_t n)
{
    const uint64_t take = std::min<uint64_t>(n, 255);
    const void* nul = std::memchr(p, 0, size_t(take));
    const size_t len = nul ? size_t(static_cast<const uint8_t*>(nul) - p) : size_t(take);
    return QString::fromLatin1(reinterpret_cast<const char*>(p), qsizetype(len));
}

} // namespace

// Walks the RIFF chunks of one file held in memory and fills img. run() is the entry point and
// hands LIST chunks to framList or infoList; all three share the counters below.
struct AniParser {
    TAnimatedCursorImage& img;
    const uint8_t* data;
    size_t size;
    // The frame that the next "rate" or "seq " chunk writes to. Each such chunk uses one turn,
    // even when its value is dropped.
    size_t rateTurn = 0;
    size_t seqTurn = 0;
    // Number of icon chunks taken so far, counted over every "fram" list; the k-th icon (from 0)
    // goes to the frames whose Seq is k.
    int icons = 0;

    // One "icon" sub-chunk; false when it gives no icon.
    bool readIcon(const uint8_t* p, uint64_t n, TIconFrame& into)
    {
        // Six bytes cover the directory header: reserved word, type word and entry count.
        if (n < 6)
            return false;
        std::vector<uint8_t> buf(p, p + n);
        // The type word: 1 for an icon, 2 for a cursor; any other value gives no frame.
        const int type = buf[2] | (buf[3] << 8);
        if (type != 1 && type != 2)
            return false;
        into.IsIcon = type == 1;
        // The copy's type is set to 1 so that a cursor is parsed and loaded as an icon; the
        // original kind is already kept in IsIcon.
        buf[2] = 1;
        buf[3] = 0;
        try {
            const IcoCore::Directory dir = IcoCore::ParseDirectory(buf.data(), buf.size());
            // For a cursor, the directory's planes and bit-count fields hold the hot spot, so they
            // are copied into it. Each entry overwrites them, so the last entry's values stay. The
            // colour count keeps the largest seen in any entry of the file.
            for (const IcoCore::Entry& e : dir.entries) {
                const int bits = IcoCore::EntryBitCount(buf.data(), buf.size(), e);
                const int colors = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
                img.m_colorCount = std::max(img.m_colorCount, colors);
                into.HotSpotX = e.planes;
                into.HotSpotY = e.bitCount;
            }
            const IcoCore::Entry& chosen = dir.entries[size_t(IcoCore::ChooseEntry(dir.entries, 0))];
            if (!IcoCore::IsPngEntry(buf.data(), buf.size(), chosen))
                IcoCore::DecodeEntry(
                    buf.data(), buf.size(), chosen); // an image that cannot be drawn is no icon
            // The whole patched buffer is loaded, not only the chosen entry.
            into.Icon().LoadFromBytes(buf.data(), buf.size());
            // An icon takes the centre of the chosen entry as its hot spot, replacing the values
            // read from the directory.
            if (into.IsIcon) {
                into.HotSpotX = chosen.width / 2;
                into.HotSpotY = chosen.height / 2;
            }
            return true;
        } catch (const ExGraph::EInvalidGraphic&) {
            return false;
        }
    }

    void framList(const uint8_t* p, uint64_t left)
    {
        // Frames waiting for the icon of their sequence number.
        std::multimap<int, size_t> bySeq;
        // Built from the frames as they stand when the list starts, so "seq " chunks take effect
        // only when they come before the list.
        for (size_t i = 0; i < img.m_frames.size(); ++i)
            bySeq.emplace(img.m_frames[i].Seq, i);
        // Eight bytes are the chunk id and size; fewer than that ends the list.
        while (left > 7) {
            const uint64_t n = le32(p + 4);
            if (n > left - 8)
                return;
            if (isId(p, "icon")) {
                TIconFrame loaded(-1, img.m_header.iDispRate);
                // An icon that cannot be read ends the list, so no later icon in it is taken
                // either.
                if (!readIcon(p + 8, n, loaded))
                    return;
                std::memcpy(loaded.ChunkId.data(), p, 4);
                loaded.ChunkSize = uint32_t(n);
                // When no frame waits for this number, the icon is appended as a new frame of
                // sequence -1, for example when the header announced fewer frames than the file
                // holds.
                auto [first, last] = bySeq.equal_range(icons);
                if (first == last) {
                    img.m_frames.push_back(loaded);
                } else {
                    for (auto it = first; it != last; ++it) {
                        TIconFrame& f = img.m_frames[it->second];
                        f.Icon().Assign(loaded.Icon());
                        f.IsIcon = loaded.IsIcon;
                        f.ChunkId = loaded.ChunkId;
                        f.ChunkSize = loaded.ChunkSize;
                        f.HotSpotX = loaded.HotSpotX;
                        f.HotSpotY = loaded.HotSpotY;
                    }
                }
                ++icons;
            }
            // Capped by left because the padding byte of the last chunk may lie past the end: with
            // left 9 and n 1, 8 + 2 = 10, so the step is 9 and the walk ends.
            const uint64_t step = std::min(left, 8 + padded(n));
            p += step;
            left -= step;
        }
    }

    void infoList(const uint8_t* p, uint64_t left)
    {
        while (left > 7) {
            const uint64_t n = le32(p + 4);
            if (n > left - 8)
                return;
            // Only the title and creator chunks are kept; a repeated one replaces the earlier
            // text.
            if (isId(p, "INAM"))
                img.m_title = latin1Text(p + 8, n);
            else if (isId(p, "IART"))
                img.m_creator = latin1Text(p + 8, n);
            const uint64_t step = std::min(left, 8 + padded(n));
            p += step;
            left -= step;
        }
    }

    void run()
    {
        // The 12-byte RIFF header: "RIFF", a size that is skipped, and the form type "ACON".
        if (size < 12 || !isId(data, "RIFF") || !isId(data + 8, "ACON"))
            readError();
        uint64_t pos = 12;
        // pos never passes size, because every step is checked against what remains, so this
        // subtraction cannot wrap.
        while (size - pos >= 8) {
            const uint8_t* id = data + pos;
            const uint64_t n = le32(data + pos + 4);
            const uint64_t at = pos + 8;
            const uint64_t left = size - at;
            const uint8_t* body = data + at;
            if (isId(id, "anih")) {
                if (n > left)
                    break;
                // A short header is zero-filled up to 36 bytes and bytes past 36 are ignored; the
                // nine fields are read in file order.
                uint8_t raw[36] = {};
                std::memcpy(raw, body, size_t(std::min<uint64_t>(n, 36)));
                uint32_t* fields[9] = { &img.m_header.cbSize, &img.m_header.nFrames, &img.m_header.nSteps,
                    &img.m_header.iWidth, &img.m_header.iHeight, &img.m_header.iBitCount,
                    &img.m_header.nPlanes, &img.m_header.iDispRate, &img.m_header.bfAttributes };
                for (int i = 0; i < 9; ++i)
                    *fields[i] = le32(raw + 4 * i);
                // Only files with bit 0 of the attributes set are read, and a header with zero
                // steps is rejected.
                if (!(img.m_header.bfAttributes & 1) || img.m_header.nSteps == 0)
                    readError();
                // Frames beyond this cap could never receive an icon.
                const uint64_t frames = std::min<uint64_t>(img.m_header.nFrames, size / 8 + 1);
                // A second "anih" chunk discards every frame read before it, icons included.
                img.m_frames.clear();
                // Each frame starts with its index as sequence number and the header's display
                // rate.
                for (uint64_t i = 0; i < frames; ++i)
                    img.m_frames.emplace_back(int(i), img.m_header.iDispRate);
            } else if (isId(id, "rate") || isId(id, "seq ")) {
                // The chunk must hold the bytes that partialValue reads. An empty chunk still uses
                // its turn but sets nothing.
                if (std::min<uint64_t>(n, 4) > left)
                    break;
                const uint32_t v = partialValue(body, n);
                const bool rate = isId(id, "rate");
                size_t& turn = rate ? rateTurn : seqTurn;
                // Turns beyond the frame count are dropped.
                if (n > 0 && turn < img.m_frames.size()) {
                    if (rate)
                        img.m_frames[turn].Rate = v;
                    else
                        img.m_frames[turn].Seq = int(v);
                }
                ++turn;
            } else if (isId(id, "LIST")) {
                // A list needs its four-byte type; without it the walk ends.
                if (n < 4 || left < 4)
                    break;
                // The list is walked over its own size or what remains, whichever is smaller,
                // minus the type: a list claiming 1000 bytes with 100 left is walked over 96.
                const uint64_t listLeft = std::min(n, left) - 4;
                if (isId(body, "fram"))
                    framList(body + 4, listLeft);
                else if (isId(body, "INFO"))
                    infoList(body + 4, listLeft);
            }
            // A chunk whose padded body runs past the end ends the walk; everything read before it
            // is kept.
            if (padded(n) > left)
                break;
            pos = at + padded(n);
        }
        // Walked backwards so that erasing a frame does not shift the ones still to be checked;
        // frames whose icon never arrived are dropped.
        for (size_t i = img.m_frames.size(); i-- > 0;)
            if (img.m_frames[i].Icon().Empty())
                img.m_frames.erase(img.m_frames.begin() + ptrdiff_t(i));
        // The step count is rewritten to the number of frames actually kept.
        img.m_header.nSteps = uint32_t(img.m_frames.size());
        if (img.m_frames.empty())
            readError();
    }
};

// Copies the icon through TIcon::Assign, then every public field, rate and sequence included.
void TIconFrame::Assign(const TIconFrame& source)
{
    m_icon.Assign(source.m_icon);
    IsIcon = source.IsIcon;
    ChunkId = source.ChunkId;
    ChunkSize = source.ChunkSize;
    HotSpotX = source.HotSpotX;
    HotSpotY = source.HotSpotY;
    Rate = source.Rate;
    Seq = source.Seq;
}

TAnimatedCursorImage& TAnimatedCursorImage::operator=(const TAnimatedCursorImage& other)
{
    // Self-assignment does nothing, because Assign returns early.
    Assign(other);
    return *this;
}

void TAnimatedCursorImage::Clear()
{
    m_frames.clear();
    m_title.clear();
    m_creator.clear();
    m_header = {};
    m_colorCount = 0;
}

void TAnimatedCursorImage::LoadFromBytes(const uint8_t* data, size_t size)
{
    Clear();
    // Empty input leaves the image cleared without raising an error.
    if (size == 0)
        return;
    // Built into a temporary, so that a failure leaves this image cleared, never half-filled.
    TAnimatedCursorImage loaded;
    AniParser parser { loaded, data, size };
    parser.run();
    *this = loaded;
}

void TAnimatedCursorImage::LoadFromFile(const QString& fileName)
{
    Clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    // The whole file is read into memory before parsing; an empty file loads as a cleared image.
    const QByteArray bytes = file.readAll();
    LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

void TAnimatedCursorImage::SaveToStream() const
{
    MsgBox::show(QStringLiteral("Function not yet implemented"), QCoreApplication::applicationName(),
        MsgBox::kOk | MsgBox::kIconInformation);
    throw EAbort();
}

void TAnimatedCursorImage::Assign(const TAnimatedCursorImage& source)
{
    if (&source == this)
        return;
    Clear();
    m_header = source.m_header;
    m_title = source.m_title;
    m_creator = source.m_creator;
    m_colorCount = source.m_colorCount;
    for (const TIconFrame& f : source.m_frames) {
        // Each frame is built from the source's sequence and rate, then Assign copies the icon and
        // the remaining fields.
        m_frames.emplace_back(f.Seq, f.Rate);
        m_frames.back().Assign(f);
    }
}

TIcon TAnimatedCursorImage::ToIcon() const
{
    TIcon icon;
    if (!m_frames.empty())
        icon.Assign(m_frames.front().Icon());
    return icon;
}

void TAnimatedCursorImage::AssignTo(TIconList& list) const
{
    list.BeginUpdate();
    list.Clear();
    for (const TIconFrame& f : m_frames)
        list.Add(f.Icon());
    list.EndUpdate();
}

ExGraph::Bitmap TAnimatedCursorImage::FrameStrip(ExGraph::Rgb background, bool vertical, bool reduce) const
{
    if (m_frames.empty())
        return {};
    const uint64_t count = m_frames.size();
    // The strip's cell size comes from the first frame only; a later frame of another size is
    // drawn at its own size and clipped to the strip.
    const uint64_t w = uint64_t(m_frames.front().Icon().Width());
    const uint64_t h = uint64_t(m_frames.front().Icon().Height());
    const uint64_t stripW = vertical ? w : w * count;
    const uint64_t stripH = vertical ? h * count : h;
    // Each side is limited to 65535 pixels and the area to 2^26 pixels, so the int casts below
    // hold. For example, ten 32x32 frames side by side give 320x32.
    if (stripW == 0 || stripH == 0 || stripW > 65535 || stripH > 65535
        || stripW * stripH > (uint64_t(1) << 26))
        throw ExGraph::EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
    // The background fills every pixel, with its top byte set to 0xFF.
    ExGraph::Bitmap strip = ExGraph::Bitmap::rgb(int(stripW), int(stripH), background | 0xFF000000u);
    int offset = 0;
    for (const TIconFrame& f : m_frames) {
        const ExGraph::Bitmap icon = f.Icon().ToBitmap(background);
        const int ox = vertical ? 0 : offset, oy = vertical ? offset : 0;
        for (int y = 0; y < icon.height && oy + y < strip.height; ++y)
            for (int x = 0; x < icon.width && ox + x < strip.width; ++x)
                strip.pixels[size_t(oy + y) * size_t(strip.width) + size_t(ox + x)]
                    = icon.pixels[size_t(y) * size_t(icon.width) + size_t(x)];
        // The next frame starts after this frame's own width or height; drawing stops once that
        // offset reaches the end of the strip.
        offset += vertical ? icon.height : icon.width;
        if (offset >= (vertical ? strip.height : strip.width))
            break;
    }
    if (!reduce)
        return strip;
    // Reducing writes the strip as an in-memory BMP with at most max(m_colorCount, 16) colours and
    // reads it back.
    const std::vector<uint8_t> bmp = ExGraph::BitmapToMemory(strip, std::max(m_colorCount, 16));
    return ExGraph::ReadBmp(bmp.data(), bmp.size());
}
