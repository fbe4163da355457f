#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

class QIODevice;
class QPainter;

// A picture that keeps its image bytes unchanged and decodes them with Qt's image readers
// (bmp, gif, ico, jpeg, png), showing one frame of a multi-frame GIF. Decoding happens when the
// bytes or the frame change, never per paint.
class THTMLPicture final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(THTMLPicture)

public:
    // Largest file or resource read by LoadFromFile and LoadFromSource.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    THTMLPicture();

    // Copies the bytes and decodes them; fires OnChange. False (and the picture decodes to
    // nothing) when the bytes are not an image Qt can read.
    bool LoadFromBytes(const QByteArray& bytes);
    bool LoadFromStream(QIODevice& stream);
    // A regular file of at most kMaxFileSize; any failure leaves the picture empty, raises nothing.
    void LoadFromFile(const QString& path);
    // A Qt resource (":/name" or the bare name); a missing one leaves the picture empty.
    void LoadFromResource(const QString& name);
    // "RES://name" and "FILE://path" load at once; any other source is remembered as the URL
    // and the picture stays empty (pictures are never downloaded).
    void LoadFromSource(const QString& source);
    // The bytes unchanged.
    QByteArray SaveToBytes() const { return m_data; }

    // Copies another picture's bytes and frame and decodes them (fires OnChange); nullptr clears.
    void Assign(const THTMLPicture* other);

    bool Empty() const { return m_empty; }
    // The decoded image (null when empty or not decodable).
    const QImage& Image() const { return m_image; }
    int Width() const { return m_image.isNull() ? 0 : m_image.width(); }
    int Height() const { return m_image.isNull() ? 0 : m_image.height(); }

    // GIF frames: the count (-1 for data that is not a GIF), the current frame (1-based) and
    // its rectangle in the animation's logical screen.
    int FrameCount() const;
    int Frame() const { return m_frame; }
    void SetFrame(int frame);
    QRect FrameRect() const { return m_frameRect; }
    QSize AnimationSize() const { return m_animationSize; }

    // Draws the picture: stretched over rect with Stretch, else at its top-left at natural size.
    void Draw(QPainter* painter, const QRect& rect) const;
    bool Stretch = false;

    bool Asynch = true; // kept for the cache's callers; nothing is ever fetched in the background
    QString URL() const { return m_url; }
    QString Source() const { return m_source; }

    // The last decoding error: "" or "Could not load image. Invalid format".
    QString LastError() const { return m_error; }

signals:
    // The bytes changed (a load or an Assign).
    void OnChange();
    // The shown frame changed (SetFrame with bytes).
    void OnFrameChange();

private:
    void decode();
    void reset();

    QByteArray m_data;
    bool m_empty = true;
    QImage m_image;
    mutable int m_frameCount = -2; // -2: not counted yet
    int m_frame = 1;
    QRect m_frameRect;
    QSize m_animationSize;
    QString m_url;
    QString m_source;
    QString m_error;
};

// A named picture of a container.
struct TPictureItem {
    THTMLPicture Picture;
    QString Name;
    int Tag = 0;

    // Copies the name, the tag and the picture.
    void Assign(const TPictureItem& other);
};

// Named pictures for HTML cells ("<IMG SRC="name">").
class TPictureContainer final {
public:
    static constexpr int kVersionNumber = 0x01000000;
    QString Version() const { return QStringLiteral("1.0.0.0"); }
    void SetVersion(const QString&) { }
    int GetVersionNumber() const { return kVersionNumber; }

    TPictureItem& Add();
    int Count() const { return int(m_items.size()); }
    TPictureItem& Item(int index) { return *m_items.at(size_t(index)); }
    void Delete(int index);
    void Clear() { m_items.clear(); }
    // The picture of the first item with that name, without regard to case; nullptr when none.
    THTMLPicture* PictureByName(const QString& name) const;

private:
    std::vector<std::unique_ptr<TPictureItem>> m_items;
};

// The list view's pictures named by URL in cell texts, found by exact (case-sensitive) source.
class THTMLPictureCache final {
public:
    // The entry for the URL, created and loaded (RES:// and FILE:// only) when missing.
    THTMLPicture* picture(const QString& url);
    int count() const { return int(m_entries.size()); }
    void clear() { m_entries.clear(); }

private:
    static constexpr int kMaxEntries = 256;
    std::vector<std::unique_ptr<THTMLPicture>> m_entries;
};
