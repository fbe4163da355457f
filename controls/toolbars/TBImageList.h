#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>

// A list of images of one size, shared by the controls that show them (the toolkit's image list).
// Alpha is the mask. Changed() tells the controls to rebuild what they drew from it.
class TImageList final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TImageList)

public:
    explicit TImageList(QSize imageSize, QObject* parent = nullptr);

    QSize ImageSize() const { return m_size; }
    int Count() const { return int(m_images.size()); }
    // Appends an image (scaled to the list's size when it differs); returns its index.
    int Add(const QImage& image);
    void Replace(int index, const QImage& image);
    void Clear();
    // The image at index as ARGB32, or a null image.
    QImage Image(int index) const;

signals:
    void Changed();

private:
    QImage fit(const QImage& image) const;

    QSize m_size;
    QList<QImage> m_images;
};
