/*
 * Keeps a list of images, each converted to ARGB32 and stretched without keeping aspect to the one
 * size given at construction. Add returns the new index, Replace ignores an index out of range,
 * Clear does nothing on an empty list, and each change emits Changed. Image returns a null QImage
 * for an index out of range.
 */
#include "controls/toolbars/TBImageList.h"

TImageList::TImageList(QSize imageSize, QObject* parent)
    : QObject(parent)
    , m_size(imageSize)
{
}

QImage TImageList::fit(const QImage& image) const
{
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.size() != m_size)
        argb = argb.scaled(m_size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return argb;
}

int TImageList::Add(const QImage& image)
{
    m_images.append(fit(image));
    emit Changed();
    return int(m_images.size()) - 1;
}

void TImageList::Replace(int index, const QImage& image)
{
    if (index < 0 || index >= m_images.size())
        return;
    m_images[index] = fit(image);
    emit Changed();
}

void TImageList::Clear()
{
    if (m_images.isEmpty())
        return;
    m_images.clear();
    emit Changed();
}

QImage TImageList::Image(int index) const
{
    return index >= 0 && index < m_images.size() ? m_images[index] : QImage();
}
