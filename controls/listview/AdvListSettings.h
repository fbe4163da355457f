#pragma once

#include <memory>

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

#include "framework/SettingsStorage.h"

// The settings objects of TAdvListView. Colours are QColor; an invalid colour means "none"
// (the palette's own colour is used).

enum class TSizeStorage {
    stInifile,
    stRegistry, // the settings' storage handed in (TColumnSize::Sections)
};

// Column stretching and column-width saving.
struct TColumnSize {
    bool Save = false;
    QString Key; // INI file name (stInifile; a bare name is in the program's data folder)
    // Where the widths go with stRegistry: the settings store's sections, which know their file.
    std::shared_ptr<SectionStorage> Sections;
    QString Section;
    bool Stretch = false; // set through TAdvListView::SetColumnStretch, which stretches at once
    TSizeStorage Storage = TSizeStorage::stInifile;
};

// A detail line under each owner-drawn row.
struct TDetails {
    bool Visible = false;
    int Column = 0; // values below 0 are refused by the setter
    QFont Font; // colour in FontColor
    QColor FontColor = QColor(0, 0, 255);
    int Height = 16; // values below 0 are refused by the setter
    int Indent = 0;
    bool SplitLine = false;
};

// Colours of progress cells; OnChange is emitted after each change made through the setters.
class TProgressSettings final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TProgressSettings)

public:
    TProgressSettings() = default;
    QColor ColorFrom() const { return m_colorFrom; }
    QColor FontColorFrom() const { return m_fontColorFrom; }
    QColor ColorTo() const { return m_colorTo; }
    QColor FontColorTo() const { return m_fontColorTo; }
    void SetColorFrom(const QColor& c) { set(m_colorFrom, c); }
    void SetFontColorFrom(const QColor& c) { set(m_fontColorFrom, c); }
    void SetColorTo(const QColor& c) { set(m_colorTo, c); }
    void SetFontColorTo(const QColor& c) { set(m_fontColorTo, c); }
    // Copies the four colours through the setters.
    void Assign(const TProgressSettings& other)
    {
        SetColorFrom(other.m_colorFrom);
        SetFontColorFrom(other.m_fontColorFrom);
        SetColorTo(other.m_colorTo);
        SetFontColorTo(other.m_fontColorTo);
    }

signals:
    void OnChange();

private:
    void set(QColor& field, const QColor& value)
    {
        field = value;
        emit OnChange();
    }
    QColor m_colorFrom = QColor(0xC0, 0xC0, 0xC0);
    QColor m_fontColorFrom = QColor(0, 0, 0);
    QColor m_colorTo = QColor(0xFF, 0xFF, 0xFF);
    QColor m_fontColorTo = QColor(0x80, 0x80, 0x80);
};

enum class TPrintPosition {
    ppNone,
    ppTopLeft,
    ppTopRight,
    ppTopCenter,
    ppBottomLeft,
    ppBottomRight,
    ppBottomCenter
};
enum class TPrintBorders { pbNoborder, pbSingle, pbDouble, pbVertical, pbHorizontal };
enum class TFitToPage { fpNever, fpGrow, fpShrink, fpAlways, fpCustom };

// Page layout values kept with the list; nothing prints from them (the program prints its own page).
struct TPrintsettings {
    int FooterSize = 0;
    int HeaderSize = 0;
    TPrintPosition Time = TPrintPosition::ppNone;
    TPrintPosition Date = TPrintPosition::ppNone;
    TPrintPosition PageNr = TPrintPosition::ppNone;
    TPrintPosition Title = TPrintPosition::ppNone;
    QString DateFormat = QStringLiteral("dd/mm/yyyy");
    QString TitleText;
    QFont Font;
    QFont HeaderFont;
    QFont FooterFont;
    TPrintBorders Borders = TPrintBorders::pbNoborder;
    Qt::PenStyle BorderStyle = Qt::SolidLine;
    bool Centered = false;
    bool RepeatHeaders = false;
    int LeftSize = 0;
    int RightSize = 0;
    int ColumnSpacing = 0;
    int RowSpacing = 0;
    bool Landscape = false; // Orientation
    QString PagePrefix;
    QString PageSuffix;
    int FixedWidth = 0;
    int FixedHeight = 0;
    bool UseFixedHeight = false;
    bool UseFixedWidth = false;
    TFitToPage FitToPage = TFitToPage::fpNever;
    QString JobName;
    QString PageNumSep = QStringLiteral("/");
};

// HTML table values kept with the list (stored only).
struct THTMLSettings {
    int BorderSize = 1;
    int CellSpacing = 0;
    bool SaveColor = true;
    bool SaveFonts = true;
    QString FooterFile;
    QString HeaderFile;
    QString TableStyle;
    QString PrefixTag;
    QString SuffixTag;
    int Width = 100;
};
