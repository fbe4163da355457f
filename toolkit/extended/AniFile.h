#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QString>

#include "toolkit/extended/ExGraph.h"
#include "toolkit/extended/IcoList.h"

// Animated cursor files (RIFF "ACON"), read into frames: an icon with its hot spot, a display rate
// in jiffies (1/60 s) and a sequence number. Reading only; no GUI.

class TIconFrame final {
public:
    TIconFrame(int seq, uint32_t rate)
        : Rate(rate)
        , Seq(seq)
    {
    }
    void Assign(const TIconFrame& source);

    const TIcon& Icon() const { return m_icon; }
    TIcon& Icon() { return m_icon; }

    bool IsIcon = false; // an icon (hot spot at its centre) rather than a cursor
    std::array<char, 4> ChunkId {};
    uint32_t ChunkSize = 0;
    int HotSpotX = 0;
    int HotSpotY = 0;
    uint32_t Rate = 0;
    int Seq = 0;

private:
    TIcon m_icon;
};

// The 36-byte "anih" header.
struct TAniHeader {
    uint32_t cbSize = 0;
    uint32_t nFrames = 0;
    uint32_t nSteps = 0;
    uint32_t iWidth = 0;
    uint32_t iHeight = 0;
    uint32_t iBitCount = 0;
    uint32_t nPlanes = 0;
    uint32_t iDispRate = 0;
    uint32_t bfAttributes = 0;
};

class TAnimatedCursorImage final {
public:
    TAnimatedCursorImage() = default;
    TAnimatedCursorImage(const TAnimatedCursorImage& other) { Assign(other); }
    TAnimatedCursorImage& operator=(const TAnimatedCursorImage& other);

    void Clear();
    // Parses a whole file. On any error the image is left cleared and EReadError ("Stream read
    // error") or the icon error propagates.
    void LoadFromBytes(const uint8_t* data, size_t size);
    void LoadFromFile(const QString& fileName);
    // Writing is not supported: "Function not yet implemented", then the silent abort.
    [[noreturn]] void SaveToStream() const;

    int FrameCount() const { return int(m_frames.size()); }
    const TIconFrame& Frame(int index) const { return m_frames.at(size_t(index)); }
    const TAniHeader& Header() const { return m_header; }
    const QString& Title() const { return m_title; }
    const QString& Creator() const { return m_creator; }
    int ColorCount() const { return m_colorCount; }

    void Assign(const TAnimatedCursorImage& source);
    // The first frame's icon, or an empty icon.
    TIcon ToIcon() const;
    // Every frame's icon, inside one update.
    void AssignTo(TIconList& list) const;
    // The frames side by side (or one below the other) on background; with reduce, quantized to
    // max(ColorCount(), 16) colours. No frames: a null bitmap. A strip too large raises
    // EInvalidGraphic.
    ExGraph::Bitmap FrameStrip(ExGraph::Rgb background, bool vertical, bool reduce) const;

private:
    TAniHeader m_header;
    QString m_title;
    QString m_creator;
    std::vector<TIconFrame> m_frames;
    int m_colorCount = 0;
    friend struct AniParser;
};
