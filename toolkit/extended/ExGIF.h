#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/extended/ExGraph.h"
#include "toolkit/extended/GifCore.h"

class TAnimatedCursorImage;

// GIF images with several frames: reading and writing files, lazy decoding, looping and comments.
// No GUI; ExGIFQt.h converts frames to and from QImage and handles the clipboard.
//
// The unit-wide settings below are defaults copied into each image when it is made; change them
// on the GUI thread only. Each image can change its own copy.
bool& GIFTolerateErrors(); // default true
ExGraph::TReductionMethod& GIFReductionMethod(); // default rmPopularity

// The global part of a GIF, shared between copies of an image.
struct TGIFData {
    uint8_t aspect = 0;
    int bitsPerPixel = 0;
    int colorResolution = 0;
    std::vector<ExGraph::Rgb> colorTable;
    std::vector<std::string> comment; // Latin-1 lines as stored
};

// One frame's encoded part, shared between copies of the frame.
struct TGIFItem {
    std::vector<uint8_t> data; // minimum code size, sub-blocks, terminator
    int width = 0;
    int height = 0;
    uint8_t packed = 0;
    int bitsPerPixel = 0;
    std::vector<ExGraph::Rgb> colorTable;
};

enum TGIFExtensionKind {
    gxGraphicControl,
    gxPlainText,
    gxApplication,
    gxComment,
};

using TExtension = GifCore::Extension;
TGIFExtensionKind ExtensionKind(const TExtension& extension);

class TGIFImage;

class TGIFFrame final {
public:
    explicit TGIFFrame(TGIFImage* owner);

    // The decoded bitmap (made on first use from the encoded data; raises on strict corrupt data).
    const ExGraph::Bitmap& Bitmap();
    bool HasBitmap() const { return m_bitmap.has_value(); }
    bool HasData() const { return m_item && !m_item->data.empty(); }
    std::shared_ptr<const TGIFItem> Item() const { return m_item; }

    // Resets the frame (new empty item, no transparency, origin 0, no interlace, delay 0, disposal 0).
    void Clear();
    void Assign(const TGIFFrame& source);
    // A frame made from a bitmap: the encoded data is made when the image is written.
    void AssignBitmap(const ExGraph::Bitmap& bitmap, std::optional<ExGraph::Rgb> transparent = std::nullopt);

    int Left = 0;
    int Top = 0;
    bool Interlaced = false;
    bool Corrupted = false;
    bool GrayScale = false;
    bool LocalColorTable = false;
    std::optional<ExGraph::Rgb> TransparentColor;
    int Delay = 0; // milliseconds
    int Disposal = 0;
    std::vector<TExtension> Extensions;

    // The data lines of the first comment extension, made on request.
    std::vector<std::string>& Comment();

private:
    friend class TGIFImage;
    TGIFImage* m_owner;
    std::shared_ptr<const TGIFItem> m_item;
    std::optional<ExGraph::Bitmap> m_bitmap;
    int m_fileTransparentIndex = -1; // as read; written back while the item is unchanged
};

class TGIFImage final {
public:
    TGIFImage();
    TGIFImage(const TGIFImage& other);
    TGIFImage& operator=(const TGIFImage& other);

    bool TolerateErrors = GIFTolerateErrors();
    ExGraph::TReductionMethod ReductionMethod = GIFReductionMethod();
    // Caps on a file read (GifCore.h): decoded pixels of all frames together, and frames.
    uint64_t MaxPixels = GifCore::kMaxPixels;
    size_t MaxFrames = GifCore::kMaxFrames;
    GifCore::Progress OnProgress;

    void Clear();
    int Count() const { return int(m_frames.size()); }
    TGIFFrame& Frame(int index);
    int FrameIndex() const { return m_current; }
    void SetFrameIndex(int index);
    int AddFrame(const ExGraph::Bitmap& bitmap);

    void Assign(const TGIFImage& source);
    void Assign(const TGIFFrame& frame);
    void Assign(const ExGraph::Bitmap& bitmap);
    // The cursor's frames as frames with a delay of rate x 100 / 6 ms, on the window colour.
    void Assign(const TAnimatedCursorImage& cursor, ExGraph::Rgb windowColor);

    // Reads a file; decodeFirst decodes frame 0 at once (a failure removes it and raises).
    void LoadFromBytes(const uint8_t* data, size_t size, bool decodeFirst = true);
    std::vector<uint8_t> SaveToBytes();
    // The form-data and clipboard form: a 32-bit little-endian length, then the file.
    void LoadFromFormData(const uint8_t* data, size_t size, bool decodeFirst = true);
    std::vector<uint8_t> SaveToFormData();

    bool Empty();
    int Width();
    int Height();
    [[noreturn]] void SetWidth(int);
    [[noreturn]] void SetHeight(int);
    bool Transparent() const;
    bool Equals(const TGIFImage& other) const { return m_data == other.m_data; }
    std::shared_ptr<const TGIFData> Data() const { return m_data; }

    const std::vector<std::string>& Comment() const { return m_data->comment; }
    void SetComment(std::vector<std::string> lines);
    std::string CommentText() const; // lines joined by CR LF

    int Revision = 0; // 0 unset, 1 "87a", 2 "89a"
    std::optional<ExGraph::Rgb> BackgroundColor;
    int RepeatCount = 1;
    bool Looping = false;
    bool Corrupted = false;
    bool PaletteModified = false;
    int ScreenWidth = 0;
    int ScreenHeight = 0;

    const ExGraph::Bitmap& DecodeFrame(TGIFFrame& frame);

private:
    friend class TGIFFrame;
    // The bounding size of the frames; growOnly keeps a larger screen (as read from a file).
    void recomputeScreen(bool growOnly = false);
    void encode(TGIFFrame& frame, bool isFirst);
    std::shared_ptr<const TGIFData> m_data;
    std::vector<std::unique_ptr<TGIFFrame>> m_frames;
    int m_current = -1;
};
