#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>

// Builds small GIF files by hand (Qt cannot write GIF): a 4-colour global table (black, red,
// green, blue) and frames of one colour each, every frame with a graphic control extension.
// The image data is LZW with a clear code after every two pixels, so codes stay 3 bits wide.
namespace GifFixture {

struct Frame {
    QRect rect;
    int colorIndex; // 0 black, 1 red, 2 green, 3 blue
};

inline void u16(QByteArray& out, int v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

inline QByteArray imageData(int pixels, int index)
{
    QList<int> codes;
    for (int i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            codes << 4; // clear
        codes << index;
    }
    codes << 5; // end of information
    QByteArray bytes;
    quint32 acc = 0;
    int bits = 0;
    for (int code : codes) {
        acc |= quint32(code) << bits;
        bits += 3;
        while (bits >= 8) {
            bytes += char(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0)
        bytes += char(acc & 0xFF);
    QByteArray out;
    out += char(2); // minimum code size
    for (qsizetype at = 0; at < bytes.size(); at += 255) {
        const QByteArray block = bytes.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    return out;
}

inline QByteArray build(int width, int height, const QList<Frame>& frames)
{
    QByteArray g("GIF89a");
    u16(g, width);
    u16(g, height);
    g += char(0xF1); // global table of 4 entries
    g += char(0);
    g += char(0);
    const unsigned char table[] = { 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255 };
    g += QByteArray(reinterpret_cast<const char*>(table), sizeof table);
    for (const Frame& f : frames) {
        const unsigned char gce[] = { 0x21, 0xF9, 0x04, 0x04, 10, 0, 0, 0 };
        g += QByteArray(reinterpret_cast<const char*>(gce), sizeof gce);
        g += char(0x2C);
        u16(g, f.rect.left());
        u16(g, f.rect.top());
        u16(g, f.rect.width());
        u16(g, f.rect.height());
        g += char(0);
        g += imageData(f.rect.width() * f.rect.height(), f.colorIndex);
    }
    g += char(0x3B);
    return g;
}

// Three frames: red over the whole 10x10 screen, green 4x4 at (2,3), blue 3x2 at (5,5).
inline QByteArray threeFrames()
{
    return build(10, 10, { { QRect(0, 0, 10, 10), 1 }, { QRect(2, 3, 4, 4), 2 }, { QRect(5, 5, 3, 2), 3 } });
}

} // namespace GifFixture
