#pragma once

#include <optional>

#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>

#include "framework/Colors.h"

// An image list as the picture clip fills it: images of one size, each with its mask applied as
// alpha, a masked flag, and a change event held back between BeginUpdate and EndUpdate. Named apart
// from the toolbars' TImageList (the buttons' glyphs): one program cannot hold two classes of one name.
class TPicClipImageList final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPicClipImageList)

public:
    explicit TPicClipImageList(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    int Width = 16;
    int Height = 16;
    bool Masked = true;
    QList<QImage> Images;

    void BeginUpdate() { ++m_updating; }
    void EndUpdate();
    void Clear();
    // Adds a bitmap; with a mask colour, its pixels of that colour become transparent.
    int Add(const QImage& image, std::optional<TColor> maskColor);
    int Count() const { return int(Images.size()); }

signals:
    void OnChange();

private:
    void changed();
    int m_updating = 0;
    bool m_pending = false;
};

// One picture cut into Rows x Cols equal cells, numbered row by row from 0. The picture is a
// bitmap, or any other graphic (an icon), which is drawn onto a silver cell. GUI thread only.
class TPicClip final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPicClip)

public:
    explicit TPicClip(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    int Cols() const { return m_cols; }
    void SetCols(int value);
    int Rows() const { return m_rows; }
    void SetRows(int value);

    // The picture: a bitmap, or a graphic; setting either resets MaskColor and fires OnChange.
    const QImage& Bitmap() const { return m_bitmap; }
    void SetPicture(const QImage& bitmap);
    void SetGraphic(const QIcon& graphic, QSize size);
    void ClearPicture();
    bool IsEmpty() const { return m_size.isEmpty(); }
    QSize PictureSize() const { return m_size; }

    bool Masked = true;
    TColor MaskColor() const { return m_maskColor; }
    void SetMaskColor(TColor value);
    // Stored only when it differs from the automatic value.
    bool IsMaskColorStored() const { return m_maskColor != AutoMaskColor(); }
    // The bitmap's transparent colour (its bottom-left pixel) without the palette-relative flag,
    // or olive for any other picture.
    TColor AutoMaskColor() const;

    // Cell size: picture size div Cols (Rows). Setting it sets Cols (Rows) = picture size div value.
    int Width() const;
    void SetWidth(int value);
    int Height() const;
    void SetHeight(int value);

    // Rows x Cols, or 0 with an empty picture (64-bit: each may be up to 2^31 - 1).
    qint64 CellCount() const;
    // The cell into the shared cell bitmap (the next call overwrites it). Raises
    // "List index out of bounds (%d)" outside 0 .. CellCount() - 1. A cell of zero width or
    // height is an empty image.
    const QImage& GetCell(qint64 index);
    // The cell with MaskColor transparent when Masked and MaskColor is not clNone.
    QImage GetMaskedCell(qint64 index);

    void Assign(const TPicClip& source);
    // Fills the list with every cell; an empty picture raises the ordinary assignment error.
    void AssignTo(TPicClipImageList& list);

signals:
    // The picture, the cell count or the mask colour changed.
    void OnChange();

private:
    void pictureChanged();
    int m_cols = 1;
    int m_rows = 1;
    QImage m_bitmap;
    QIcon m_graphic;
    QSize m_size;
    TColor m_maskColor = clOlive;
    QImage m_cell;
};
