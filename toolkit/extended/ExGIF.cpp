/*
 * Holds a GIF image as shared screen-level data plus a list of frames owned by the image. Each
 * frame keeps a shared item with the compressed pixels, size and optional local table, and it also
 * keeps a bitmap that is decoded lazily. Loading parses bytes into items without decoding pixels.
 * DecodeFrame fills and caches a frame's bitmap on first request, and encode turns a bitmap back
 * into a new item. Copies share items and data objects instead of duplicating them, so every
 * change replaces an item or data object rather than editing one in place. The screen size is
 * recomputed whenever frames change.
 */
#include "toolkit/extended/ExGIF.h"

#include <algorithm>

#include "toolkit/extended/AniFile.h"

using ExGraph::Rgb;

// One value for the whole program, created on first call and changed through the returned
// reference.
bool& GIFTolerateErrors()
{
    static bool tolerate = true;
    return tolerate;
}

ExGraph::TReductionMethod& GIFReductionMethod()
{
    static ExGraph::TReductionMethod method = ExGraph::kDefaultReduction;
    return method;
}

// Any label that is not graphic control, plain text or application is reported as a comment.
TGIFExtensionKind ExtensionKind(const TExtension& extension)
{
    switch (extension.label) {
    case GifCore::kLabelGraphicControl:
        return gxGraphicControl;
    case GifCore::kLabelPlainText:
        return gxPlainText;
    case GifCore::kLabelApplication:
        return gxApplication;
    default:
        return gxComment;
    }
}

// Frames.

TGIFFrame::TGIFFrame(TGIFImage* owner)
    : m_owner(owner)
    , m_item(std::make_shared<TGIFItem>())
{
}

// The first call may run the LZW decode through the owner and throw; later calls return the cached
// bitmap.
const ExGraph::Bitmap& TGIFFrame::Bitmap()
{
    return m_owner->DecodeFrame(*this);
}

void TGIFFrame::Clear()
{
    // A new item is made rather than the old one emptied, because other frames may share it.
    m_item = std::make_shared<TGIFItem>();
    m_bitmap.reset();
    TransparentColor.reset();
    m_fileTransparentIndex = -1;
    Left = Top = 0;
    Interlaced = false;
    Delay = 0;
    Disposal = 0;
}

void TGIFFrame::Assign(const TGIFFrame& source)
{
    if (&source == this)
        return;
    m_item = source.m_item;
    // A frame from another image always takes a local table, since the global table it used
    // belongs to that image.
    LocalColorTable = source.m_owner != m_owner ? true : source.LocalColorTable;
    Left = source.Left;
    Top = source.Top;
    Interlaced = source.Interlaced;
    m_bitmap = source.m_bitmap;
    TransparentColor = source.TransparentColor;
    m_fileTransparentIndex = source.m_fileTransparentIndex;
    Delay = source.Delay;
    Disposal = source.Disposal;
    GrayScale = source.GrayScale;
    Corrupted = source.Corrupted;
    Extensions = source.Extensions;
    // A frame of another image carries its table with it.
    if (LocalColorTable && source.m_item && source.m_item->colorTable.empty() && source.m_owner) {
        auto item = std::make_shared<TGIFItem>(*source.m_item);
        item->colorTable = source.m_owner->m_data->colorTable;
        item->bitsPerPixel = source.m_owner->m_data->bitsPerPixel;
        m_item = item;
    }
    // The copied position and size may change the screen extent.
    m_owner->recomputeScreen();
}

void TGIFFrame::AssignBitmap(const ExGraph::Bitmap& bitmap, std::optional<Rgb> transparent)
{
    // Cleared before the check, so a null bitmap leaves the frame empty. The item stays empty
    // until encode, and meanwhile the screen size uses the bitmap's size.
    Clear();
    if (bitmap.isNull())
        throw ExGraph::EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
    m_bitmap = bitmap;
    TransparentColor = transparent;
    m_owner->recomputeScreen();
}

std::vector<std::string>& TGIFFrame::Comment()
{
    // Returns the first comment extension, appending an empty one when there is none. The
    // reference lasts only until Extensions next grows.
    for (TExtension& ext : Extensions)
        if (ext.label == GifCore::kLabelComment)
            return ext.blocks;
    Extensions.push_back(TExtension { GifCore::kLabelComment, {}, {} });
    return Extensions.back().blocks;
}

// Images.

TGIFImage::TGIFImage()
    : m_data(std::make_shared<TGIFData>())
{
}

TGIFImage::TGIFImage(const TGIFImage& other)
    : TGIFImage()
{
    Assign(other);
}

TGIFImage& TGIFImage::operator=(const TGIFImage& other)
{
    Assign(other);
    return *this;
}

void TGIFImage::Clear()
{
    // A new data object is made, so images that share the old one keep it.
    m_data = std::make_shared<TGIFData>();
    m_frames.clear();
    m_current = -1;
    Revision = 0;
    BackgroundColor.reset();
    RepeatCount = 1;
    Looping = false;
    Corrupted = false;
    ScreenWidth = ScreenHeight = 0;
}

TGIFFrame& TGIFImage::Frame(int index)
{
    if (index < 0 || index >= Count())
        throw ExGraph::EInvalidGraphicOperation(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_frames[size_t(index)];
}

void TGIFImage::SetFrameIndex(int index)
{
    // An out-of-range index means no current frame rather than an error.
    m_current = index >= 0 && index < Count() ? index : -1;
}

int TGIFImage::AddFrame(const ExGraph::Bitmap& bitmap)
{
    // The new frame becomes current before its bitmap is set. An image with no revision becomes 1,
    // and any image with more than one frame becomes 2.
    m_frames.push_back(std::make_unique<TGIFFrame>(this));
    m_current = Count() - 1;
    m_frames.back()->AssignBitmap(bitmap);
    if (Revision == 0)
        Revision = 1;
    if (Count() > 1)
        Revision = 2;
    return m_current;
}

void TGIFImage::Assign(const TGIFImage& source)
{
    if (&source == this)
        return;
    // Global data is shared, not copied, and the frames are rebuilt owned by this image.
    m_data = source.m_data;
    Revision = source.Revision;
    BackgroundColor = source.BackgroundColor;
    RepeatCount = source.RepeatCount;
    Looping = source.Looping;
    Corrupted = source.Corrupted;
    TolerateErrors = source.TolerateErrors;
    ReductionMethod = source.ReductionMethod;
    MaxPixels = source.MaxPixels;
    MaxFrames = source.MaxFrames;
    m_frames.clear();
    for (const auto& f : source.m_frames) {
        m_frames.push_back(std::make_unique<TGIFFrame>(this));
        m_frames.back()->Assign(*f);
        // The frame's Assign sees a foreign owner and forces a local table or a copied item. These
        // two lines restore the source's flag and item, which is consistent because the global
        // data is now the same.
        m_frames.back()->LocalColorTable = f->LocalColorTable;
        m_frames.back()->m_item = f->m_item;
    }
    // Set last, so these replace the extent recomputed during each frame's Assign.
    ScreenWidth = source.ScreenWidth;
    ScreenHeight = source.ScreenHeight;
    m_current = source.m_current;
}

void TGIFImage::Assign(const TGIFFrame& frame)
{
    TGIFImage* owner = frame.m_owner;
    // The owner's global data is held before Clear replaces this image's.
    const std::shared_ptr<const TGIFData> data = owner ? owner->m_data : std::make_shared<TGIFData>();
    const TGIFFrame copySource = frame; // the frame may belong to this image
    Clear();
    m_data = data;
    m_frames.push_back(std::make_unique<TGIFFrame>(this));
    m_frames.back()->Assign(copySource);
    m_frames.back()->LocalColorTable = copySource.LocalColorTable;
    m_frames.back()->m_item = copySource.m_item;
    m_current = 0;
    // Clear reset Revision to 0, so this always sets 1.
    if (Revision == 0)
        Revision = 1;
    recomputeScreen();
}

void TGIFImage::Assign(const ExGraph::Bitmap& bitmap)
{
    Clear();
    AddFrame(bitmap);
}

void TGIFImage::Assign(const TAnimatedCursorImage& cursor, Rgb windowColor)
{
    Clear();
    // Each cursor icon is flattened onto windowColor, which also becomes the background.
    BackgroundColor = windowColor;
    for (int i = 0; i < cursor.FrameCount(); ++i) {
        const TIconFrame& f = cursor.Frame(i);
        ExGraph::Bitmap icon = f.Icon().ToBitmap(windowColor);
        AddFrame(icon);
        // Rate in jiffies (1/60 s), in 64 bits; clamped to what a GIF delay can hold.
        const int64_t ms = int64_t(f.Rate) * 100 / 6;
        m_frames.back()->Delay = int(std::clamp<int64_t>(ms, 0, 65535 * 10));
    }
}

void TGIFImage::recomputeScreen(bool growOnly)
{
    // With growOnly the current size is the starting point, so the screen never shrinks. A decoded
    // bitmap's size wins over the item's. Example: frames of 10 x 10 at (0, 0) and at (5, 20) give
    // 15 x 30.
    int w = growOnly ? ScreenWidth : 0, h = growOnly ? ScreenHeight : 0;
    for (const auto& f : m_frames) {
        const int fw = f->m_bitmap ? f->m_bitmap->width : f->m_item->width;
        const int fh = f->m_bitmap ? f->m_bitmap->height : f->m_item->height;
        if (fw <= 0 || fh <= 0)
            continue; // an empty frame covers nothing
        w = std::max(w, f->Left + fw);
        h = std::max(h, f->Top + fh);
    }
    // Capped at 65535, the largest size a GIF screen descriptor holds.
    ScreenWidth = std::min(w, 65535);
    ScreenHeight = std::min(h, 65535);
}

void TGIFImage::LoadFromBytes(const uint8_t* data, size_t size, bool decodeFirst)
{
    Clear();
    GifCore::ParseOptions options;
    options.tolerant = TolerateErrors;
    options.maxPixels = MaxPixels;
    options.maxFrames = MaxFrames;
    GifCore::Document doc = GifCore::Parse(data, size, options);
    // Empty input leaves the image cleared.
    if (size == 0)
        return;
    auto gd = std::make_shared<TGIFData>();
    gd->aspect = doc.aspect;
    gd->colorTable = doc.globalTable;
    gd->bitsPerPixel = GifCore::BitsForCount(doc.globalTable.size());
    // Colour resolution is bits 4 to 6 of the screen descriptor's packed byte, plus one.
    gd->colorResolution = ((doc.packed >> 4) & 7) + 1;
    gd->comment = doc.comment;
    m_data = gd;
    Revision = doc.revision;
    ScreenWidth = doc.screenWidth;
    ScreenHeight = doc.screenHeight;
    Looping = doc.looping;
    RepeatCount = doc.repeatCount;
    // A background index past the global table leaves no background colour.
    if (doc.background < doc.globalTable.size())
        BackgroundColor = doc.globalTable[doc.background];
    for (GifCore::Frame& df : doc.frames) {
        auto frame = std::make_unique<TGIFFrame>(this);
        auto item = std::make_shared<TGIFItem>();
        item->data = std::move(df.lzw);
        item->width = df.width;
        item->height = df.height;
        item->packed = df.packed;
        if (df.hasLocalTable()) {
            item->colorTable = std::move(df.localTable);
            // A local table's size field is the low three bits of the frame's packed byte, plus
            // one.
            item->bitsPerPixel = (df.packed & 7) + 1;
        } else {
            item->bitsPerPixel = gd->bitsPerPixel;
        }
        frame->m_item = item;
        frame->LocalColorTable = df.hasLocalTable();
        frame->Left = df.left;
        frame->Top = df.top;
        frame->Interlaced = df.interlaced();
        frame->Corrupted = df.corrupted;
        Corrupted = Corrupted || df.corrupted;
        const std::vector<Rgb>& table = frame->LocalColorTable ? item->colorTable : gd->colorTable;
        for (const TExtension& ext : df.extensions) {
            // Only graphic control blocks with at least 4 data bytes count: packed flags, delay
            // low and high byte, transparent index. When a frame has several, the longest delay
            // and the last transparency and disposal win.
            if (ext.label != GifCore::kLabelGraphicControl || ext.fixed.size() < 5 || ext.fixed[0] < 4)
                continue;
            const uint8_t packed = ext.fixed[1];
            const int index = ext.fixed[4];
            // Bit 0 flags transparency. The index is kept even outside the table, but the colour
            // is then dropped.
            if (packed & 1) {
                frame->m_fileTransparentIndex = index;
                if (size_t(index) < table.size())
                    frame->TransparentColor = table[size_t(index)];
                else
                    frame->TransparentColor.reset();
            } else {
                frame->m_fileTransparentIndex = -1;
                frame->TransparentColor.reset();
            }
            // The delay is in hundredths of a second: bytes 10 and 0 give 100 ms.
            frame->Delay = std::max(frame->Delay, (ext.fixed[2] | (ext.fixed[3] << 8)) * 10);
            frame->Disposal = (packed >> 2) & 7;
        }
        frame->Extensions = std::move(df.extensions);
        m_frames.push_back(std::move(frame));
    }
    if (!m_frames.empty()) {
        m_current = 0;
        // If decoding the first frame fails, that frame is removed and the error passed on,
        // leaving the other frames loaded; PaletteModified is then not set.
        if (decodeFirst) {
            try {
                DecodeFrame(*m_frames.front());
            } catch (...) {
                m_frames.erase(m_frames.begin());
                m_current = m_frames.empty() ? -1 : 0;
                throw;
            }
        }
    }
    PaletteModified = true;
}

const ExGraph::Bitmap& TGIFImage::DecodeFrame(TGIFFrame& frame)
{
    // Each frame is decoded once; the bitmap is cached on the frame and reused.
    if (frame.m_bitmap)
        return *frame.m_bitmap;
    const TGIFItem& item = *frame.m_item;
    const int bpp = item.bitsPerPixel;
    ExGraph::TPixelFormat format;
    int depth;
    // 1 bit stays 1-bit, 2 to 4 bits use 4-bit pixels and 5 to 8 bits use 8-bit pixels; any other
    // depth is an error.
    if (bpp == 1) {
        format = ExGraph::pf1bit;
        depth = 1;
    } else if (bpp >= 2 && bpp <= 4) {
        format = ExGraph::pf4bit;
        depth = 4;
    } else if (bpp >= 5 && bpp <= 8) {
        format = ExGraph::pf8bit;
        depth = 8;
    } else {
        GifCore::Fail(GifCore::kWrongColors);
    }
    const std::vector<Rgb>& table
        = frame.LocalColorTable || m_data->colorTable.empty() ? item.colorTable : m_data->colorTable;
    // The palette is padded to the pixel format's size with mid-grey: a 3-bit table of 8 colours
    // in 4-bit pixels leaves entries 8 to 15 grey.
    std::vector<Rgb> palette(size_t(1) << depth, ExGraph::MakeRgb(128, 128, 128));
    std::copy_n(table.begin(), std::min(table.size(), palette.size()), palette.begin());
    ExGraph::Bitmap b = ExGraph::Bitmap::indexed(item.width, item.height, format, std::move(palette));
    if (!item.data.empty() || b.indexes.size() > 0) {
        const GifCore::DecodeResult r = GifCore::DecodeLzw(item.data.data(), item.data.size(), item.width,
            item.height, bpp, frame.Interlaced, TolerateErrors, b.indexes.data(), OnProgress);
        // Corruption accumulates: a clean decode never clears an earlier flag.
        frame.Corrupted = frame.Corrupted || r.corrupted;
    }
    frame.m_bitmap = std::move(b);
    return *frame.m_bitmap;
}

void TGIFImage::encode(TGIFFrame& frame, bool isFirst)
{
    // Encoding needs a decoded or assigned bitmap.
    if (!frame.m_bitmap)
        GifCore::Fail(GifCore::kNoData);
    const ExGraph::Bitmap& b = *frame.m_bitmap;
    auto item = std::make_shared<TGIFItem>();
    // Capped at 65535, so the index-count check below rejects any larger bitmap.
    item->width = std::min(b.width, 65535);
    item->height = std::min(b.height, 65535);
    std::vector<uint8_t> indexes;
    if (b.isIndexed()) {
        // An indexed bitmap keeps its indexes, and its palette is padded with zero entries to 2,
        // 16 or 256 by format.
        const size_t room = b.format == ExGraph::pf1bit ? 2 : b.format == ExGraph::pf4bit ? 16 : 256;
        item->colorTable = b.palette;
        item->colorTable.resize(room, 0);
        indexes = b.indexes;
    } else {
        // Other bitmaps are reduced to a palette: in grey when the frame asks for it, otherwise by
        // the image's method.
        const ExGraph::Reduced r
            = ExGraph::ReduceColors(b, frame.GrayScale ? ExGraph::rmGrayscale : ReductionMethod);
        item->colorTable.assign(r.palette.begin(), r.palette.end());
        indexes = r.indexes;
    }
    item->bitsPerPixel = GifCore::BitsForCount(item->colorTable.size());
    if (item->bitsPerPixel == 0)
        GifCore::Fail(GifCore::kEncodingError);
    if (size_t(item->width) * size_t(item->height) != indexes.size()) {
        // A bitmap too large for a GIF frame.
        GifCore::Fail(GifCore::kEncodingError);
    }
    item->data
        = GifCore::EncodeLzw(indexes.data(), item->width, item->height, item->bitsPerPixel, OnProgress);
    // The frame is written non-interlaced and drops the file's transparent index.
    frame.Interlaced = false;
    frame.m_fileTransparentIndex = -1;
    // The first frame of an image without a global table supplies that table, in a new data object
    // so images sharing the old one are untouched. Every other frame carries a local table.
    if (isFirst && m_data->colorTable.empty()) {
        auto data = std::make_shared<TGIFData>(*m_data);
        data->colorTable = item->colorTable;
        data->bitsPerPixel = item->bitsPerPixel;
        data->colorResolution = item->bitsPerPixel;
        m_data = data;
        frame.LocalColorTable = false;
    } else {
        frame.LocalColorTable = true;
    }
    frame.m_item = item;
}
