#pragma once

#include "core/Columns.h"
#include "framework/Colors.h"
#include "ui/options/OptionsPage.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class TFontComboBox;

// The Connection Table page: the columns shown, the list's font, and how the list looks.
class TConnectionTablePage final : public TOptionsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TConnectionTablePage)

public:
    explicit TConnectionTablePage(QWidget* parent);

    std::optional<Problem> check() const override;
    // The column flags: shown in the list of columns, read back from it (the other column values
    // stay).
    void fillColumns(const ColumnValues& columns);
    void readColumns(ColumnValues& columns) const;

    // The font colour the colour button holds.
    TColor fontColor() const { return m_fontColor; }
    void setFontColor(TColor color);

    QListWidget* colsCLB = nullptr;
    TFontComboBox* cboFonts = nullptr;
    QComboBox* cboFontSize = nullptr;
    QPushButton* tbFontColor = nullptr;
    QPushButton* tbFontBold = nullptr;
    QCheckBox* chkHotTrack = nullptr;
    QCheckBox* chkGridLines = nullptr;
    QCheckBox* chkShowUDPs = nullptr;
    QCheckBox* chkShowListens = nullptr;
    QCheckBox* chkPortName = nullptr;
    QCheckBox* chkShowFilterBar = nullptr;

private:
    void fillFont(const QString& text);
    void readFont(QString& text) const;

    TColor m_fontColor = 0;
    int m_fontCharset = 1;
    // The stored family is not installed: the box shows the family the list is drawn in.
    bool m_familyReplaced = false;
};
