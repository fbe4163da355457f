/*
 * Builds lists of font families and shows them in owner-drawn combo boxes. SystemSource reads the
 * families from QFontDatabase and tags each with a type bit and a charset taken from its writing
 * systems. FontListOf filters a source's families by options, drops repeated names and sorts the
 * rest by collation. TOwnerDrawComboBox sends each item's painting and height through its delegate
 * to DrawItem and GetItemHeight, which TFontComboBox overrides to draw a type glyph and,
 * optionally, each name in its own face. TFontComboBox refills its list when the device, options
 * or font database change, keeps the chosen name, and emits OnChange only while m_updating is
 * false.
 */
#include "controls/combos/ExCombos.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QCollator>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QPrinterInfo>

#include "controls/extended/CtlUtils.h"

using namespace Qt::StringLiterals;
using namespace ExCombos;

namespace {

class SystemSource final : public FontSource {
public:
    QList<FontFamilyInfo> screenFamilies() override
    {
        QList<FontFamilyInfo> list;
        for (const QString& family : QFontDatabase::families()) {
            FontFamilyInfo info;
            info.name = family;
            // Smoothly scalable families get the TrueType bit and all others the raster bit, so
            // foScalableOnly keeps just the smoothly scalable ones.
            info.typeBits = QFontDatabase::isSmoothlyScalable(family) ? kTrueTypeFontType : kRasterFontType;
            info.charset = CharsetOfWritingSystems(QFontDatabase::writingSystems(family));
            info.fixedPitch = QFontDatabase::isFixedPitch(family);
            list.append(info);
        }
        return list;
    }
    // The printers print with the desktop's fonts.
    QList<FontFamilyInfo> printerFamilies() override
    {
        // With no printer installed there are no printer families; otherwise the list is the same
        // as the screen's.
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            return {};
        return screenFamilies();
    }
};

// The text indent, in pixels, for an item without a glyph, used in place of the glyph's width.
constexpr int kNoGlyphColumn = 20;

} // namespace

FontSource& SystemFontSource()
{
    // A function-local static: one shared source, created on first use.
    static SystemSource source;
    return source;
}

namespace ExCombos {

int CharsetOfWritingSystems(const QList<QFontDatabase::WritingSystem>& systems)
{
    // Symbol fonts often have Latin letters' code points as well.
    if (systems.contains(QFontDatabase::Symbol))
        return kSymbolCharset;
    // Latin without Symbol gives ANSI; a family with neither gets the default charset, so
    // foAnsiOnly drops it.
    if (systems.contains(QFontDatabase::Latin))
        return kAnsiCharset;
    return kDefaultCharset;
}

bool FontPassesOptions(const FontFamilyInfo& family, TFontListOptions options)
{
    // A family must pass every option that is set; foNoOEMFonts together with foOEMFontsOnly lets
    // no family through.
    if (options.testFlag(foAnsiOnly) && family.charset != kAnsiCharset)
        return false;
    if (options.testFlag(foTrueTypeOnly) && !(family.typeBits & kTrueTypeFontType))
        return false;
    if (options.testFlag(foFixedPitchOnly) && !family.fixedPitch)
        return false;
    if (options.testFlag(foNoOEMFonts) && family.charset == kOemCharset)
        return false;
    if (options.testFlag(foOEMFontsOnly) && family.charset != kOemCharset)
        return false;
    if (options.testFlag(foScalableOnly) && (family.typeBits & kRasterFontType))
        return false;
    if (options.testFlag(foNoSymbolFonts) && family.charset == kSymbolCharset)
        return false;
    return true;
}

QList<FontListEntry> FontListOf(FontSource& source, TFontDevice device, TFontListOptions options)
{
    QList<FontListEntry> entries;
    QHash<QString, bool> seen;
    auto take = [&](const QList<FontFamilyInfo>& families) {
        for (const FontFamilyInfo& family : families) {
            // Names are compared case-folded, so "Arial" and "ARIAL" count once, and the first one
            // seen wins (screen families come before printer ones).
            const QString key = family.name.toCaseFolded();
            if (family.name.isEmpty() || seen.contains(key) || !FontPassesOptions(family, options))
                continue;
            seen.insert(key, true);
            // Families not of the symbol charset get kNotSymbolMark in their value; ItemFont draws
            // only those in their own face.
            const int mark = family.charset == kSymbolCharset ? 0 : kNotSymbolMark;
            entries.append({ family.name, family.typeBits | mark });
        }
    };
    // fdPrinter takes only printer families, fdScreen only screen families, and any other device
    // takes both.
    if (device != TFontDevice::fdPrinter)
        take(source.screenFamilies());
    if (device != TFontDevice::fdScreen)
        take(source.printerFamilies());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort keeps source order among names the collator ranks equal.
    std::stable_sort(entries.begin(), entries.end(),
        [&](const FontListEntry& a, const FontListEntry& b) { return collator.compare(a.name, b.name) < 0; });
    return entries;
}

} // namespace ExCombos

// ---- TOwnerDrawDelegate ----

TOwnerDrawDelegate::TOwnerDrawDelegate(TOwnerDrawComboBox* box)
    : QStyledItemDelegate(box)
    , m_box(box)
{
}

void TOwnerDrawDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Saving and restoring keeps DrawItem's pen and font from carrying over to the next item.
    painter->save();
    m_box->DrawItem(*painter, option.rect, index, option.state.testFlag(QStyle::State_Selected));
    painter->restore();
}

QSize TOwnerDrawDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The width comes from the default delegate and the height from the box, so every row is
    // GetItemHeight high.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_box->GetItemHeight());
}

// ---- TOwnerDrawComboBox ----

TOwnerDrawComboBox::TOwnerDrawComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setItemDelegate(new TOwnerDrawDelegate(this));
    setEditable(false);
}

void TOwnerDrawComboBox::SetStyle(TOwnerDrawComboStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    // Only csDropDownList is read-only; the other styles are editable.
    setEditable(style != csDropDownList);
    if (isEditable()) {
        // The list's own whole-item lookup, as the user types: no completion, no new items.
        setCompleter(nullptr);
        setInsertPolicy(QComboBox::NoInsert);
    }
}

int TOwnerDrawComboBox::GetItemHeight() const
{
    // For example, a font 13 pixels high gives 14; the height is never below 9.
    return std::max(fontMetrics().height() + 1, 9);
}

void TOwnerDrawComboBox::ResetItemHeight()
{
    // Relaying out the items makes the view ask the delegate's sizeHint again, so the rows take
    // the new height.
    if (view())
        view()->doItemsLayout();
    update();
}

void TOwnerDrawComboBox::DrawItem(
    QPainter& painter, const QRect& rect, const QModelIndex& index, bool selected) const
{
    const QPalette& pal = palette();
    painter.fillRect(rect, pal.brush(selected ? QPalette::Highlight : QPalette::Base));
    painter.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.setFont(font());
    const int direction = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // The text is inset 2 pixels and aligned to the layout direction.
    painter.drawText(rect.adjusted(2, 0, 0, 0), direction | Qt::AlignVCenter | Qt::TextSingleLine,
        index.data(Qt::DisplayRole).toString());
}

void TOwnerDrawComboBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    // A new font changes GetItemHeight, so the rows are laid out again.
    if (event->type() == QEvent::FontChange)
        ResetItemHeight();
}

// ---- TFontComboBox ----

TFontComboBox::TFontComboBox(QWidget* parent, FontSource* source)
    : TOwnerDrawComboBox(parent)
    , m_source(source ? *source : SystemFontSource())
    , m_trueTypeGlyph(CtlUtils::LoadBitmapResource(u"TRUETYPE_FNT"_s))
    , m_deviceGlyph(CtlUtils::LoadBitmapResource(u"DEVICE_FNT"_s))
{
    // activated fires on the user's choice, which is reported as a change.
    connect(this, &QComboBox::activated, this, [this] { DoChange(); });
    connect(this, &QComboBox::editTextChanged, this, &TFontComboBox::textTyped);
    // Installing or removing fonts rebuilds the list.
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, &TFontComboBox::RebuildFontList);
    ResetItemHeight();
    // The first fill: the choice is empty, so nothing changes.
    m_updating = true;
    PopulateFonts();
    setCurrentIndex(-1);
    m_updating = false;
}

void TFontComboBox::SetDevice(TFontDevice device)
{
    if (device == m_device)
        return;
    m_device = device;
    RebuildFontList();
}

void TFontComboBox::SetOptions(TFontListOptions options)
{
    if (options == m_options)
        return;
    m_options = options;
    RebuildFontList();
}

void TFontComboBox::SetTrueTypeOnly(bool on)
{
    TFontListOptions options = m_options;
    options.setFlag(foTrueTypeOnly, on);
    SetOptions(options);
}

void TFontComboBox::SetUseFonts(bool on)
{
    if (on == m_useFonts)
        return;
    m_useFonts = on;
    if (view())
        view()->viewport()->update();
    update();
}

void TFontComboBox::SetFontName(const QString& name)
{
    // The same name again does nothing, so no OnChange is emitted.
    if (name == FontName())
        return;
    // MatchFixedString matches the whole text without regard to case.
    const int found = findText(name, Qt::MatchFixedString);
    if (found >= 0) {
        setCurrentIndex(found);
    } else if (Style() == csDropDownList) {
        setCurrentIndex(-1);
    } else {
        setCurrentIndex(-1);
        setEditText(name);
    }
    DoChange();
}

void TFontComboBox::PopulateFonts()
{
    // Clearing also drops the current choice; RebuildFontList restores it by name.
    clear();
    for (const FontListEntry& entry : FontListOf(m_source, m_device, m_options))
        addItem(entry.name, entry.value);
}

void TFontComboBox::RebuildFontList()
{
    // The name is restored while m_updating is set, so restoring alone emits nothing; one OnChange
    // follows only if the name could not be kept, e.g. a raster font chosen in a drop-down list
    // after foTrueTypeOnly is set.
    const QString remembered = FontName();
    m_updating = true;
    PopulateFonts();
    SetFontName(remembered);
    m_updating = false;
    if (FontName() != remembered)
        DoChange();
}

void TFontComboBox::DoChange()
{
    if (!m_updating)
        emit OnChange();
}

void TFontComboBox::textTyped(const QString& text)
{
    // Text set while the list is refilled, or in a read-only box, is ignored.
    if (!isEditable() || m_updating)
        return;
    const int found = findText(text, Qt::MatchFixedString);
    // Only an exact (case-insensitive) match of a different item switches the choice.
    if (found >= 0 && found != currentIndex()) {
        {
            const QSignalBlocker noEcho(this); // the item's text replaces the typed one
            setCurrentIndex(found);
        }
        DoChange();
    }
}

int TFontComboBox::ItemValue(int index) const
{
    return itemData(index).toInt();
}

QFont TFontComboBox::ItemFont(int index) const
{
    QFont itemFont = font();
    // Symbol-charset families are drawn in the box's own font even when UseFonts is on.
    if (m_useFonts && (ItemValue(index) & kNotSymbolMark))
        itemFont.setFamilies({ itemText(index) });
    return itemFont;
}

int TFontComboBox::GetItemHeight() const
{
    // The TrueType glyph's height minus 1 sets a floor on the row height.
    return std::max(TOwnerDrawComboBox::GetItemHeight(), m_trueTypeGlyph.height() - 1);
}

void TFontComboBox::DrawItem(
    QPainter& painter, const QRect& rect, const QModelIndex& index, bool selected) const
{
    const QPalette& pal = palette();
    painter.fillRect(rect, pal.brush(selected ? QPalette::Highlight : QPalette::Base));
    const int value = index.data(Qt::UserRole).toInt();
    const QPixmap* glyph = nullptr;
    if (value & kTrueTypeFontType)
        glyph = &m_trueTypeGlyph;
    else if (value & kDeviceFontType)
        glyph = &m_deviceGlyph;
    int column = kNoGlyphColumn;
    if (glyph) {
        // Centres the glyph vertically: a row from 0 to 15 with a glyph 12 high gives
        // (0+15+1-12)/2 = 2.
        const int top = (rect.top() + rect.bottom() + 1 - glyph->height()) / 2;
        CtlUtils::DrawBitmapTransparent(painter, rect.left() + 2, top, glyph->toImage(), clDefault);
        column = glyph->width();
    }
    QRect textRect = rect;
    // The text starts 6 pixels past the glyph column: 26 pixels in when there is no glyph.
    textRect.setLeft(rect.left() + column + 6);
    painter.setFont(ItemFont(index.row()));
    painter.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const int direction = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    painter.drawText(
        textRect, direction | Qt::AlignVCenter | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
}
