// Writing GIF images, the form-data form, and the image's simple properties.
#include <algorithm>

#include "toolkit/extended/ExGIF.h"

using ExGraph::Rgb;

namespace {

// Only the RGB bits are compared, so alpha never prevents a match. The first match wins: in
// {black, red, black}, looking up black gives 0, and a colour not in the table gives −1.
int firstIndexOf(const std::vector<Rgb>& table, Rgb color)
{
    for (size_t i = 0; i < table.size(); ++i)
        if ((table[i] & 0xFFFFFF) == (color & 0xFFFFFF))
            return int(i);
    return -1;
}

// For example, the bytes 10 00 00 00 read as 16.
uint32_t readLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

// Raises when there are no frames. Frames that hold only a bitmap are encoded first. The method
// rewrites each frame's Extensions (the graphic control block is rebuilt and empty comments are
// dropped), and it stores the chosen revision back into Revision.
std::vector<uint8_t> TGIFImage::SaveToBytes()
{
    if (m_frames.empty())
        GifCore::Fail(GifCore::kNoData);
    bool encoded = false;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        if (!m_frames[i]->HasData()) {
            encode(*m_frames[i], i == 0);
            encoded = true;
        }
    }
    // The screen grows over frames encoded now; a screen read from a file stays as it was (a
    // frame of width or height 0 takes the screen's when read, so it must not change under it).
    if (encoded)
        recomputeScreen(true);
    GifCore::Document doc;
    // A revision of 0 (unset) is written as 1.
    doc.revision = std::max(Revision, 1);
    doc.screenWidth = ScreenWidth;
    doc.screenHeight = ScreenHeight;
    doc.aspect = m_data->aspect;
    doc.globalTable = m_data->colorTable;
    // The colour resolution is stored minus 1 in bits 4 to 6. For example, 8 gives 7 << 4 = 0x70,
    // and 0 clamps to 0.
    doc.packed = uint8_t(std::clamp(m_data->colorResolution - 1, 0, 7) << 4);
    doc.looping = Looping;
    doc.repeatCount = RepeatCount;
    doc.comment = m_data->comment;
    doc.background = 0;
    if (BackgroundColor) {
        const int bg = firstIndexOf(doc.globalTable, *BackgroundColor);
        // The background colour is written as the index of its first match in the global table, or
        // as 0 when there is no match.
        doc.background = uint8_t(std::max(bg, 0));
    }
    for (const std::string& line : doc.comment)
        if (!line.empty())
            doc.revision = 2;
    for (const auto& fp : m_frames) {
        TGIFFrame& f = *fp;
        const TGIFItem& item = *f.m_item;
        // The transparent colour's index is looked up in the same table the frame is drawn with.
        const std::vector<Rgb>& table = f.LocalColorTable ? item.colorTable : m_data->colorTable;
        // Graphic control: made when the frame has a delay, a transparent colour or a disposal.
        auto gce = std::find_if(f.Extensions.begin(), f.Extensions.end(),
            [](const TExtension& e) { return e.label == GifCore::kLabelGraphicControl; });
        if (gce == f.Extensions.end() && (f.Delay != 0 || f.TransparentColor || f.Disposal != 0)) {
            f.Extensions.insert(f.Extensions.begin(), TExtension { GifCore::kLabelGraphicControl, {}, {} });
            gce = f.Extensions.begin();
        }
        if (gce != f.Extensions.end()) {
            int index = -1;
            if (f.TransparentColor) {
                // The index read from the file stays while the frame is unchanged, so that a table
                // holding the colour twice keeps its transparent entry.
                if (f.m_fileTransparentIndex >= 0 && size_t(f.m_fileTransparentIndex) < table.size()
                    && (table[size_t(f.m_fileTransparentIndex)] & 0xFFFFFF)
                        == (*f.TransparentColor & 0xFFFFFF))
                    index = f.m_fileTransparentIndex;
                else
                    index = firstIndexOf(table, *f.TransparentColor);
            }
            // Milliseconds are converted to hundredths of a second, capped at 65535. For example,
            // 125 ms becomes 12 and is stored as its low byte and then its high byte.
            const int delay = std::min(f.Delay / 10, 65535);
            // Only the bits under 0xE2 of the existing packed byte survive; the disposal (bits 2
            // to 4) and the transparent flag (bit 0) are replaced. For example, disposal 2 with a
            // transparent index found sets 0x08 | 0x01. The leading 4 is the block size. An index
            // that was not found is written as 0 with the flag clear.
            uint8_t packed = gce->fixed.size() >= 2 ? uint8_t(gce->fixed[1] & 0xE2) : 0;
            packed = uint8_t(packed | ((f.Disposal & 7) << 2) | (index >= 0 ? 1 : 0));
            gce->fixed = { 4, packed, uint8_t(delay), uint8_t(delay >> 8), uint8_t(std::max(index, 0)) };
            gce->blocks.clear();
        }
        // A comment extension whose blocks are all empty, or which has no blocks at all, is
        // removed, so it cannot force revision 2 below.
        f.Extensions.erase(std::remove_if(f.Extensions.begin(), f.Extensions.end(),
                               [](const TExtension& e) {
                                   if (e.label != GifCore::kLabelComment)
                                       return false;
                                   return std::all_of(e.blocks.begin(), e.blocks.end(),
                                       [](const std::string& s) { return s.empty(); });
                               }),
            f.Extensions.end());
        // Any extension that remains, including the graphic control one, makes the file revision
        // 2.
        if (!f.Extensions.empty())
            doc.revision = 2;
        GifCore::Frame df;
        df.left = f.Left;
        df.top = f.Top;
        df.width = item.width;
        df.height = item.height;
        df.packed = uint8_t(f.Interlaced ? 0x40 : 0);
        // A local table is written when the frame uses one, or when there is no global table to
        // fall back on.
        if (f.LocalColorTable || m_data->colorTable.empty())
            df.localTable = item.colorTable;
        df.lzw = item.data;
        df.extensions = f.Extensions;
        doc.frames.push_back(std::move(df));
    }
    if (Looping && m_frames.size() > 1)
        doc.revision = 2;
    Revision = doc.revision;
    return GifCore::Write(doc);
}

void TGIFImage::LoadFromFormData(const uint8_t* data, size_t size, bool decodeFirst)
{
    // The length is checked against the bytes present before anything is read or allocated.
    if (size < 4 || readLe32(data) > size - 4)
        GifCore::Fail(GifCore::kReadError);
    LoadFromBytes(data + 4, readLe32(data), decodeFirst);
}

std::vector<uint8_t> TGIFImage::SaveToFormData()
{
    std::vector<uint8_t> file = SaveToBytes();
    // The length field holds the file size cut to 32 bits.
    const uint32_t n = uint32_t(file.size());
    file.resize(file.size() + 4);
    // The file is shifted up by 4 bytes so the length can be written little-endian in front of it.
    std::move_backward(file.begin(), file.end() - 4, file.end());
    for (int i = 0; i < 4; ++i)
        file[size_t(i)] = uint8_t(n >> (8 * i));
    return file;
}

bool TGIFImage::Empty()
{
    if (m_frames.empty())
        return true;
    // When there are frames but none is current, the image counts as not empty.
    if (m_current < 0)
        return false;
    const TGIFFrame& f = *m_frames[size_t(m_current)];
    return !f.HasBitmap() && !f.HasData();
}

int TGIFImage::Width()
{
    if (m_current < 0 || Empty())
        return 0;
    // The size comes from the current frame's decoded bitmap, not from the screen size, so asking
    // for it decodes the frame.
    return DecodeFrame(*m_frames[size_t(m_current)]).width;
}

int TGIFImage::Height()
{
    if (m_current < 0 || Empty())
        return 0;
    return DecodeFrame(*m_frames[size_t(m_current)]).height;
}

void TGIFImage::SetWidth(int)
{
    GifCore::Fail(GifCore::kCannotResize);
}
void TGIFImage::SetHeight(int)
{
    GifCore::Fail(GifCore::kCannotResize);
}

bool TGIFImage::Transparent() const
{
    // This checks every frame, not only the current one.
    return std::any_of(
        m_frames.begin(), m_frames.end(), [](const auto& f) { return f->TransparentColor.has_value(); });
}

void TGIFImage::SetComment(std::vector<std::string> lines)
{
    // Copy on write: other images sharing the data keep their comment.
    auto data = std::make_shared<TGIFData>(*m_data);
    data->comment = std::move(lines);
    m_data = data;
}

std::string TGIFImage::CommentText() const
{
    std::string text;
    // Lines are joined with no trailing CR LF. For example, {"a", "b"} gives "a\r\nb", and an
    // empty comment gives an empty string.
    for (size_t i = 0; i < m_data->comment.size(); ++i) {
        if (i)
            text += "\r\n";
        text += m_data->comment[i];
    }
    return text;
}
