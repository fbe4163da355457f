/*
 * Cuts one picture, a bitmap or an icon drawn at a given size, into a grid of equal cells, hands
 * the cells out one at a time and can copy all of them into an image list. Setting a picture
 * resets the mask colour to the automatic one and raises OnChange. Cells come from the shared
 * m_cell buffer, which each GetCell overwrites, so a caller that keeps a cell must copy it. The
 * image list holds back its OnChange between BeginUpdate and EndUpdate.
 */
#include "controls/extended/PicClip.h"

#include <QPainter>

#include "controls/extended/CtlUtils.h"
#include "framework/Exceptions.h"
#include "framework/widgets/ColorsQt.h"

namespace {

constexpr TColor kPaletteRelative = 0x02000000;

// Always returns an ARGB32 copy. With a mask colour, every pixel whose RGB equals that colour,
// whatever its alpha, becomes 0, which is fully transparent.
QImage masked(const QImage& image, std::optional<TColor> maskColor)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (maskColor) {
        const QRgb key = ColorsQt::toQColor(*maskColor & ~kPaletteRelative).rgb() & 0xFFFFFF;
        for (int y = 0; y < out.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                if ((row[x] & 0xFFFFFF) == key)
                    row[x] = 0;
        }
    }
    return out;
}

} // namespace

// Only the outermost EndUpdate emits, and only when a change is pending, so it emits once. For
// example, Begin, Begin, Add, End leaves the count at 1 and stays silent, and the next End emits.
// An EndUpdate at count 0 does nothing.
void TPicClipImageList::EndUpdate()
{
    if (m_updating > 0 && --m_updating == 0 && m_pending) {
        m_pending = false;
        changed();
    }
}

void TPicClipImageList::changed()
{
    if (m_updating > 0) {
        m_pending = true;
        return;
    }
    emit OnChange();
}

void TPicClipImageList::Clear()
{
    Images.clear();
    changed();
}

int TPicClipImageList::Add(const QImage& image, std::optional<TColor> maskColor)
{
    Images.append(masked(image, maskColor));
    changed();
    return Count() - 1;
}

// Clamping to at least 1 keeps Width and Height from dividing by zero.
void TPicClip::SetCols(int value)
{
    m_cols = std::max(1, value);
}
void TPicClip::SetRows(int value)
{
    m_rows = std::max(1, value);
}

void TPicClip::SetPicture(const QImage& bitmap)
{
    m_graphic = QIcon();
    m_bitmap = bitmap;
    m_size = bitmap.size();
    pictureChanged();
}

void TPicClip::SetGraphic(const QIcon& graphic, QSize size)
{
    m_bitmap = QImage();
    m_graphic = graphic;
    m_size = graphic.isNull() ? QSize() : size;
    pictureChanged();
}

void TPicClip::ClearPicture()
{
    SetPicture(QImage());
}

void TPicClip::pictureChanged()
{
    m_maskColor = AutoMaskColor();
    emit OnChange();
}

TColor TPicClip::AutoMaskColor() const
{
    if (!m_bitmap.isNull())
        return CtlUtils::TransparentColorOf(m_bitmap, clDefault) & ~kPaletteRelative;
    return clOlive;
}

void TPicClip::SetMaskColor(TColor value)
{
    if (value == m_maskColor)
        return;
    m_maskColor = value;
    emit OnChange();
}

// Integer division drops leftover pixels. A picture 100 pixels wide in 3 columns gives 33-pixel
// cells, and its last column of pixels falls in no cell.
int TPicClip::Width() const
{
    return m_size.width() / m_cols;
}
int TPicClip::Height() const
{
    return m_size.height() / m_rows;
}

// A picture 100 pixels wide with value 40 gives 2 columns, so Width then reads 50, not 40. A value
// above the picture width gives 0 columns, which SetCols clamps to 1.
void TPicClip::SetWidth(int value)
{
    if (value > 0 && m_size.width() > 0)
        SetCols(m_size.width() / value);
}

void TPicClip::SetHeight(int value)
{
    if (value > 0 && m_size.height() > 0)
        SetRows(m_size.height() / value);
}

qint64 TPicClip::CellCount() const
{
    return IsEmpty() ? 0 : qint64(m_rows) * qint64(m_cols);
}

const QImage& TPicClip::GetCell(qint64 index)
{
    if (index < 0 || index >= qint64(m_rows) * qint64(m_cols))
        throw EInvalidOperation(QStringLiteral("List index out of bounds (%1)").arg(index));
    const int w = Width(), h = Height();
    // Cells run row by row, so with 4 columns index 6 is row 1, column 2.
    const int col = int(index % m_cols), row = int(index / m_cols);
    if (w <= 0 || h <= 0 || IsEmpty()) {
        m_cell = QImage();
        return m_cell;
    }
    if (!m_bitmap.isNull()) {
        // With cells at least one pixel wide and high, the index is below width x height, which
        // a QImage keeps within int.
        m_cell = CtlUtils::GlyphCutter(m_bitmap, m_cols, int(index), m_rows);
    } else {
        m_cell = QImage(w, h, QImage::Format_RGB32);
        m_cell.fill(ColorsQt::toQColor(clSilver));
        QPainter painter(&m_cell);
        // The whole graphic is drawn shifted so that the cell's corner lands at the origin, and
        // the image bounds crop the rest. With 16-pixel cells, column 2 draws at x = -32.
        m_graphic.paint(&painter, QRect(-col * w, -row * h, m_size.width(), m_size.height()));
    }
    return m_cell;
}

QImage TPicClip::GetMaskedCell(qint64 index)
{
    const QImage& cell = GetCell(index);
    const bool useMask = Masked && m_maskColor != clNone;
    return masked(cell, useMask ? std::optional<TColor>(m_maskColor) : std::nullopt);
}

void TPicClip::Assign(const TPicClip& source)
{
    if (&source == this)
        return;
    m_rows = source.m_rows;
    m_cols = source.m_cols;
    Masked = source.Masked;
    m_bitmap = source.m_bitmap;
    m_graphic = source.m_graphic;
    m_size = source.m_size;
    m_maskColor = source.m_maskColor;
    emit OnChange();
}

void TPicClip::AssignTo(TPicClipImageList& list)
{
    if (IsEmpty())
        throw EConvertError(QStringLiteral("Cannot assign a TPicClip to a TImageList"));
    // Holding updates makes Clear and every Add raise a single OnChange, which comes at EndUpdate.
    list.BeginUpdate();
    list.Clear();
    list.Width = Width();
    list.Height = Height();
    const bool useMask = Masked && m_maskColor != clNone;
    for (qint64 i = 0; i < CellCount(); ++i)
        list.Add(GetCell(i), useMask ? std::optional<TColor>(m_maskColor) : std::nullopt);
    list.Masked = Masked;
    list.EndUpdate();
}
