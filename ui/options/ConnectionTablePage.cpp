/*
 * Builds the Connection Table page: a checkable list with one item per column, a font editor and
 * six appearance checkboxes bound to settings. The font editor is a family combo, an editable
 * size, a colour button and a bold toggle, and it reads and writes the single lvFontStr setting as
 * text. fillFont parses that text into the controls and keeps the colour and charset in members.
 * readFont rebuilds the text from the controls plus those members. fillColumns and readColumns
 * work by index, relying on the constructor having made kColumnCount items in column order.
 */
#include "ui/options/ConnectionTablePage.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "controls/combos/ExCombos.h"
#include "core/fontSaver1.h"
#include "framework/widgets/FontQt.h"
#include "ui/options/PageControls.h"

using namespace Qt::StringLiterals;
using namespace PageControls;

namespace {

// The sizes offered in the drop-down; any digits can also be typed, and check limits them to
// 1..kMaxFontSize.
const QStringList kFontSizes
    = { u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"12"_s, u"14"_s, u"16"_s, u"18"_s, u"20"_s };
constexpr int kMaxFontSize = 999;

} // namespace

TConnectionTablePage::TConnectionTablePage(QWidget* parent)
    : TOptionsPage(parent)
{
    QVBoxLayout* v = content();
    colsCLB = new QListWidget(this);
    colsCLB->setObjectName(u"colsCLB"_s);
    for (int i = 0; i < kColumnCount; ++i) {
        auto* item = new QListWidgetItem(QString::fromUtf16(ColumnInfoOf(i).caption), colsCLB);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    // Tall enough to show every column without scrolling: one row's height per column, both frame
    // edges and 4 pixels; e.g. 18-pixel rows, 10 columns and a 1-pixel frame give 180 + 2 + 4 =
    // 186.
    colsCLB->setMaximumHeight(colsCLB->sizeHintForRow(0) * kColumnCount + 2 * colsCLB->frameWidth() + 4);
    cboFonts = new TFontComboBox(this);
    cboFonts->setObjectName(u"cboFonts"_s);
    // A list font: no symbol fonts, each entry in its own face; editable, so that a family can be
    // typed.
    cboFonts->SetStyle(TOwnerDrawComboBox::csDropDown);
    cboFonts->SetOptions(foNoSymbolFonts);
    cboFonts->SetUseFonts(true);
    cboFontSize = new QComboBox(this);
    cboFontSize->setObjectName(u"cboFontSize"_s);
    cboFontSize->setEditable(true);
    cboFontSize->addItems(kFontSizes);
    // Digits only, the empty string included, so the size can be cleared while typing; check then
    // rejects the empty text because toInt fails.
    cboFontSize->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), cboFontSize));
    cboFontSize->setMaximumWidth(60);
    tbFontColor = button(this, "tbFontColor", QString());
    tbFontColor->setToolTip(u"Color"_s);
    tbFontColor->setFixedWidth(28);
    tbFontBold = button(this, "tbFontBold", u"B"_s);
    tbFontBold->setToolTip(u"Bold"_s);
    tbFontBold->setCheckable(true);
    tbFontBold->setFixedWidth(28);
    QFont boldFont = tbFontBold->font();
    boldFont.setBold(true);
    tbFontBold->setFont(boldFont);
    chkHotTrack = checkBox(this, "chkHotTrack", u"&HotTrack on connection table"_s);
    chkGridLines = checkBox(this, "chkGridLines", u"Show &grid lines in connection table"_s);
    chkShowUDPs = checkBox(this, "chkShowUDPs", u"Show open &UDP ports"_s);
    chkShowListens = checkBox(this, "chkShowListens", u"Show open &TCP ports (LISTENING connections)"_s);
    chkPortName = checkBox(this, "chkPortName", u"Show a port's &shortname when available"_s);
    chkShowFilterBar = checkBox(this, "chkShowFilterBar", u"Show Filter&Bar"_s);

    // One setting drives four controls; the third function reports false while the box shows an
    // installed family in place of a stored one that is missing.
    m_fields.custom(
        Setting::lvFontStr, { cboFonts, cboFontSize, tbFontColor, tbFontBold },
        [this](const QString& text) { fillFont(text); }, [this](QString& text) { readFont(text); },
        [this] { return !m_familyReplaced; });
    m_fields.box(chkHotTrack, Setting::hotTracking);
    m_fields.box(chkGridLines, Setting::gridlines);
    m_fields.box(chkShowUDPs, Setting::showUDPs);
    m_fields.box(chkShowListens, Setting::showlistens);
    m_fields.box(chkPortName, Setting::useShortNames);
    m_fields.box(chkShowFilterBar, Setting::showFilterBar);

    auto* top = new QHBoxLayout;
    auto* cols = new QVBoxLayout;
    cols->addWidget(label(this, u"&Columns to Show:"_s, colsCLB));
    cols->addWidget(colsCLB);
    top->addLayout(cols);
    auto* boxes = new QVBoxLayout;
    auto* fontLine = new QHBoxLayout;
    fontLine->addWidget(cboFonts, 1);
    fontLine->addWidget(cboFontSize);
    fontLine->addWidget(tbFontColor);
    fontLine->addWidget(tbFontBold);
    boxes->addWidget(label(this, u"&Font:"_s, cboFonts));
    boxes->addLayout(fontLine);
    for (QWidget* box : std::initializer_list<QWidget*> {
             chkHotTrack, chkGridLines, chkShowUDPs, chkShowListens, chkPortName, chkShowFilterBar })
        boxes->addWidget(box);
    boxes->addStretch();
    top->addLayout(boxes, 1);
    v->addItem(top);

    // The dialog opens on the current colour; a cancelled dialog returns an invalid colour, so the
    // colour stays as it was.
    connect(tbFontColor, &QPushButton::clicked, this, [this] {
        TFontDesc desc;
        desc.color = m_fontColor;
        const QColor chosen = QColorDialog::getColor(FontQt::colorOf(desc), window(), u"Color"_s);
        if (chosen.isValid())
            setFontColor(RGB(chosen.red(), chosen.green(), chosen.blue()));
    });
}

// Keeps the colour for readFont and paints it as a 14 by 14 swatch on the button, converting it
// through a TFontDesc so FontQt::colorOf can be used.
void TConnectionTablePage::setFontColor(TColor color)
{
    m_fontColor = color;
    TFontDesc desc;
    desc.color = color;
    QPixmap swatch(14, 14);
    swatch.fill(FontQt::colorOf(desc));
    tbFontColor->setIcon(QIcon(swatch));
}

void TConnectionTablePage::fillFont(const QString& text)
{
    TFontDesc font;
    FontFromText(font, text);
    // A family the desktop lacks shows (and OK stores) the family the list is drawn in.
    const QString family = FontQt::installedFamily(font.name);
    // True when FontQt::installedFamily returned a different name, meaning the stored family is
    // not installed.
    m_familyReplaced = family != font.name;
    cboFonts->SetFontName(family);
    cboFontSize->setEditText(QString::number(font.size));
    setFontColor(font.color);
    // The charset has no control; it is kept only so readFont writes it back unchanged.
    m_fontCharset = font.charset;
    // Checked only for plain bold, so a bold italic font shows unchecked. readFont sets no italic,
    // underline or strike-out field, which leaves them at TFontDesc's defaults.
    tbFontBold->setChecked(font.bold && !font.italic && !font.underline && !font.strikeOut);
}

void TConnectionTablePage::readFont(QString& text) const
{
    TFontDesc font;
    font.name = cboFonts->FontName().trimmed();
    // Text that is not a number gives 0, which check rejects.
    font.size = cboFontSize->currentText().trimmed().toInt();
    font.bold = tbFontBold->isChecked();
    font.color = m_fontColor;
    font.charset = m_fontCharset;
    text = FontToText(font);
}

void TConnectionTablePage::fillColumns(const ColumnValues& columns)
{
    // Item i is column i, as the constructor built the list.
    for (int i = 0; i < kColumnCount; ++i)
        colsCLB->item(i)->setCheckState(columns.visible[size_t(i)] ? Qt::Checked : Qt::Unchecked);
}

void TConnectionTablePage::readColumns(ColumnValues& columns) const
{
    for (int i = 0; i < kColumnCount; ++i)
        columns.visible[size_t(i)] = colsCLB->item(i)->checkState() == Qt::Checked;
}

std::optional<TOptionsPage::Problem> TConnectionTablePage::check() const
{
    const QString size = cboFontSize->currentText().trimmed();
    bool sizeOk = false;
    const int points = size.toInt(&sizeOk);
    // For example "0", "1000" and "" all fail: the last because it is not a number.
    if (!sizeOk || points < 1 || points > kMaxFontSize)
        return Problem { cboFontSize, rangeText(u"Font size"_s, 1, kMaxFontSize) };
    // An empty family is rejected, and so is one containing a comma; the comma test runs on the
    // untrimmed name.
    if (cboFonts->FontName().trimmed().isEmpty() || cboFonts->FontName().contains(u','))
        return Problem { cboFonts, u"Choose a font for the connection table."_s };
    return std::nullopt;
}
