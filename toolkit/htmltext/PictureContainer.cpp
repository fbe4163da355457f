/*
 * Loads picture bytes from memory, streams, size-capped regular files, Qt resources or source
 * strings, and decodes one GIF frame of them into a QImage on each load or frame change, which
 * Draw then paints. Loads that fail clear the bytes through reset, while the frame number survives
 * loads and is applied by decode. TPictureContainer owns its named items through unique_ptr and
 * answers name lookups, and THTMLPictureCache keeps at most 256 pictures keyed by their exact
 * source, destroying the earliest-created entry to make room.
 */
#include "toolkit/htmltext/PictureContainer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include "toolkit/markup/GifFrames.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads a regular file of at most the cap; FIFOs, devices and directories are refused, so a
// cell naming /dev/zero can never hang the list.
bool readRegularFile(const QString& path, QByteArray* out)
{
    // The size is checked before opening, so an oversize file is refused without reading it, and
    // isFile rules out anything that is not a regular file.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > THTMLPicture::kMaxFileSize)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *out = file.read(THTMLPicture::kMaxFileSize + 1);
    // Reading up to one byte past the cap catches a file that grew beyond kMaxFileSize after the
    // size check.
    return out->size() <= THTMLPicture::kMaxFileSize;
}

} // namespace

THTMLPicture::THTMLPicture() = default;

void THTMLPicture::reset()
{
    m_empty = true;
    m_image = QImage();
    // -2 makes the next FrameCount call count the frames again.
    m_frameCount = -2;
    m_frame = 1;
    m_frameRect = QRect();
    m_animationSize = QSize();
    m_error.clear();
}

bool THTMLPicture::LoadFromBytes(const QByteArray& bytes)
{
    m_data = bytes;
    m_empty = false;
    // The frame count is recounted for the new bytes, but m_frame is kept, so a frame chosen
    // earlier is applied to these bytes; decode falls back to the whole data when that frame does
    // not exist.
    m_frameCount = -2;
    decode();
    emit OnChange();
    // decode reports failure only through m_error, which it clears first.
    return m_error.isEmpty();
}

bool THTMLPicture::LoadFromStream(QIODevice& stream)
{
    return LoadFromBytes(stream.read(kMaxFileSize));
}

void THTMLPicture::LoadFromFile(const QString& path)
{
    QByteArray bytes;
    // Both failures clear the bytes and reset, so no earlier image is left; a source or URL set by
    // LoadFromSource stays.
    if (!readRegularFile(path, &bytes)) {
        m_data.clear();
        reset();
        return;
    }
    if (!LoadFromBytes(bytes)) {
        m_data.clear();
        reset();
    }
}

void THTMLPicture::LoadFromResource(const QString& name)
{
    // "pics/a.png" becomes ":/pics/a.png"; ":/pics/a.png" is used as given.
    const QString path = name.startsWith(u':') ? name : u":/"_s + name;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    LoadFromBytes(file.read(kMaxFileSize));
}

void THTMLPicture::LoadFromSource(const QString& source)
{
    const QString upper = source.toUpper();
    if (upper.startsWith(u"RES://")) {
        m_source = source;
        LoadFromResource(source.mid(6));
    } else if (upper.startsWith(u"FILE://")) {
        m_source = source;
        LoadFromFile(source.mid(7));
    } else {
        // Pictures named by cell texts are never fetched: outside data must not make the
        // program contact other hosts.
        m_url = source;
        m_source = source;
    }
}

void THTMLPicture::Assign(const THTMLPicture* other)
{
    // reset does not touch m_data, which is why the null case clears it separately.
    reset();
    if (!other) {
        m_data.clear();
        return;
    }
    // Only the bytes and the frame are copied; Stretch, Asynch, the URL and the source stay this
    // picture's own.
    m_data = other->m_data;
    m_frame = other->m_frame;
    if (!m_data.isEmpty()) {
        m_empty = false;
        decode();
    }
    // OnChange fires even when the other picture had no bytes.
    emit OnChange();
}

int THTMLPicture::FrameCount() const
{
    // m_frameCount is mutable so this const getter can cache; the count comes from the bytes even
    // when decoding them failed.
    if (m_frameCount == -2)
        m_frameCount = GifFrames::frameCount(m_data);
    return m_frameCount;
}

void THTMLPicture::SetFrame(int frame)
{
    m_frame = frame;
    // Without bytes the frame is only remembered for a later load, and no signal fires.
    if (m_data.isEmpty())
        return;
    decode();
    emit OnFrameChange();
}

void THTMLPicture::decode()
{
    m_error.clear();
    m_frameRect = QRect();
    m_animationSize = QSize();
    // For data that is not a GIF, or a frame out of range, the trimmed data is the whole byte
    // array.
    const GifFrames::Trimmed t = GifFrames::trimToFrame(m_data, m_frame);
    QImage image;
    if (!image.loadFromData(t.data)) {
        m_image = QImage();
        m_error = u"Could not load image. Invalid format"_s;
        return;
    }
    if (GifFrames::isGif(m_data) && t.frame.isValid()) {
        // Qt paints a GIF frame into a canvas of the logical screen size at its offset: keep only
        // the frame, which is drawn at its own offset.
        m_animationSize = t.screen;
        m_frameRect = t.frame;
        // Intersecting with the decoded canvas keeps the copy inside the image when the
        // descriptor's rectangle runs past it; an empty result keeps the full canvas.
        const QRect crop = t.frame.intersected(image.rect());
        if (!crop.isEmpty())
            image = image.copy(crop);
    }
    m_image = image;
}

void THTMLPicture::Draw(QPainter* painter, const QRect& rect) const
{
    if (m_empty || m_image.isNull())
        return;
    if (Stretch)
        painter->drawImage(rect, m_image);
    else
        painter->drawImage(rect.topLeft(), m_image);
}

void TPictureItem::Assign(const TPictureItem& other)
{
    Name = other.Name;
    Tag = other.Tag;
    // The picture goes through THTMLPicture::Assign, so it is decoded again here and fires
    // OnChange.
    Picture.Assign(&other.Picture);
}

TPictureItem& TPictureContainer::Add()
{
    m_items.push_back(std::make_unique<TPictureItem>());
    return *m_items.back();
}

void TPictureContainer::Delete(int index)
{
    // An index out of range is ignored.
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

THTMLPicture* TPictureContainer::PictureByName(const QString& name) const
{
    for (const auto& item : m_items) {
        // With duplicate names, the first item added wins.
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0)
            return &item->Picture;
    }
    return nullptr;
}

THTMLPicture* THTMLPictureCache::picture(const QString& url)
{
    for (const auto& entry : m_entries) {
        if (entry->Source() == url)
            return entry.get();
    }
    // At 256 entries the first entry in the vector, the earliest created, is destroyed before the
    // new one is added.
    if (int(m_entries.size()) >= kMaxEntries)
        m_entries.erase(m_entries.begin());
    auto entry = std::make_unique<THTMLPicture>();
    entry->Asynch = false;
    entry->LoadFromSource(url);
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}
