#pragma once

#include <QComboBox>
#include <QFlags>
#include <QFontDatabase>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStyledItemDelegate>

// Combo boxes whose items are drawn by the control: TOwnerDrawComboBox, with a fixed item height,
// and TFontComboBox, which lists the installed font families, each marked as an outline or a
// device font and, on request, written in its own face.
//
// IMPLEMENTATION NOTES
// The families come from a FontSource: the program's reads Qt's font database (fontconfig) and
// the printers (Qt Print Support); tests give a list of their own. On Linux there are no OEM fonts
// (foOEMFontsOnly lists nothing, foNoOEMFonts keeps everything) and no printer-resident fonts (the
// device mark is never set by the program's source; the printer lists the desktop's fonts when a
// printer is installed). "TrueType" counts every smoothly scalable outline font (TrueType, OpenType
// and Type 1 alike); "raster" the bitmap fonts.

enum class TFontDevice {
    fdScreen,
    fdPrinter,
    fdBoth,
};

enum TFontListOption {
    foAnsiOnly = 0x01,
    foTrueTypeOnly = 0x02,
    foFixedPitchOnly = 0x04,
    foNoOEMFonts = 0x08,
    foOEMFontsOnly = 0x10,
    foScalableOnly = 0x20,
    foNoSymbolFonts = 0x40,
};
Q_DECLARE_FLAGS(TFontListOptions, TFontListOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontListOptions)

namespace ExCombos {

// Font type bits of a family, and the mark of the families that are not symbol fonts.
constexpr int kRasterFontType = 1;
constexpr int kDeviceFontType = 2;
constexpr int kTrueTypeFontType = 4;
constexpr int kNotSymbolMark = 0x100;

// Character sets: ANSI (Latin), another text set, symbol, OEM.
constexpr int kAnsiCharset = 0;
constexpr int kDefaultCharset = 1;
constexpr int kSymbolCharset = 2;
constexpr int kOemCharset = 255;

struct FontFamilyInfo {
    QString name;
    int typeBits = 0;
    int charset = kAnsiCharset;
    bool fixedPitch = false;
    bool operator==(const FontFamilyInfo&) const = default;
};

// One entry of the list: the family and its value (type bits, + kNotSymbolMark unless symbol).
struct FontListEntry {
    QString name;
    int value = 0;
    bool operator==(const FontListEntry&) const = default;
};

// Whether a family passes every option.
bool FontPassesOptions(const FontFamilyInfo& family, TFontListOptions options);

// The character set of a desktop family from the writing systems it supports: the symbol set for a
// family with the symbol writing system (a symbol encoding, or no language the desktop knows:
// dingbats, icon fonts), whatever letters it has besides; ANSI for one that writes Latin; another
// text set for the rest.
int CharsetOfWritingSystems(const QList<QFontDatabase::WritingSystem>& systems);

} // namespace ExCombos

// Where the font families come from.
class FontSource {
public:
    virtual ~FontSource() = default;
    virtual QList<ExCombos::FontFamilyInfo> screenFamilies() = 0;
    // The current printer's families; empty when there is no printer.
    virtual QList<ExCombos::FontFamilyInfo> printerFamilies() = 0;
};

// The desktop's fonts (QFontDatabase) and printers (QPrinterInfo).
FontSource& SystemFontSource();

namespace ExCombos {
// The entries of a device's families that pass the options: each name once (case-insensitive, the
// first seen kept, the screen's before the printer's), sorted case-insensitively by the locale.
QList<FontListEntry> FontListOf(FontSource& source, TFontDevice device, TFontListOptions options);
} // namespace ExCombos

class TOwnerDrawComboBox;

// Draws the items of an owner-drawn combo box with the box's item height; the font combo's items
// get their glyph and, with UseFonts, their own face.
class TOwnerDrawDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOwnerDrawDelegate)

public:
    explicit TOwnerDrawDelegate(TOwnerDrawComboBox* box);
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TOwnerDrawComboBox* m_box;
};

class TOwnerDrawComboBox : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOwnerDrawComboBox)

public:
    // csSimple (a list that is always open) has no QComboBox form: it is an editable box, as
    // csDropDown.
    enum TOwnerDrawComboStyle {
        csDropDown,
        csSimple,
        csDropDownList,
    };
    Q_ENUM(TOwnerDrawComboStyle)

    explicit TOwnerDrawComboBox(QWidget* parent = nullptr);

    TOwnerDrawComboStyle Style() const { return m_style; }
    void SetStyle(TOwnerDrawComboStyle style);

    // The height of every item: the font's height + 1, at least 9.
    virtual int GetItemHeight() const;
    // Applies GetItemHeight to the list.
    void ResetItemHeight();

    // Draws one item into rect (the delegate calls it); the base draws the text.
    virtual void DrawItem(
        QPainter& painter, const QRect& rect, const QModelIndex& index, bool selected) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    TOwnerDrawComboStyle m_style = csDropDownList;
};

class TFontComboBox final : public TOwnerDrawComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFontComboBox)

public:
    // source: where the families come from (the desktop's when null); it must outlive the box.
    explicit TFontComboBox(QWidget* parent = nullptr, FontSource* source = nullptr);

    TFontDevice Device() const { return m_device; }
    void SetDevice(TFontDevice device);
    // The chosen family: the box's text.
    QString FontName() const { return currentText(); }
    // Selects the first family equal to name ignoring case; without one, clears the choice
    // (csDropDownList) or shows the name as text. Raises OnChange. Nothing when name is the text.
    void SetFontName(const QString& name);
    TFontListOptions Options() const { return m_options; }
    void SetOptions(TFontListOptions options);
    bool TrueTypeOnly() const { return m_options.testFlag(foTrueTypeOnly); }
    void SetTrueTypeOnly(bool on);
    bool UseFonts() const { return m_useFonts; }
    void SetUseFonts(bool on);

    // Fills the list again, keeping the choice when its family is still there; OnChange when the
    // choice changed.
    void RebuildFontList();

    // The value of an item (type bits, + ExCombos::kNotSymbolMark unless a symbol font).
    int ItemValue(int index) const;
    // The font an item is drawn in.
    QFont ItemFont(int index) const;

    int GetItemHeight() const override;
    void DrawItem(
        QPainter& painter, const QRect& rect, const QModelIndex& index, bool selected) const override;

signals:
    void OnChange();

protected:
    virtual void DoChange();
    virtual void PopulateFonts();

private:
    void textTyped(const QString& text);

    FontSource& m_source;
    QPixmap m_trueTypeGlyph;
    QPixmap m_deviceGlyph;
    TFontDevice m_device = TFontDevice::fdScreen;
    TFontListOptions m_options;
    bool m_useFonts = false;
    bool m_updating = false;
};
