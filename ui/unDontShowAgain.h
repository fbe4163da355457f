#pragma once

#include <functional>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "framework/widgets/Form.h"

// The information box with "Don't Show This Information Again". Its one user is the filter
// bar's first-use box, so a ticked box sets DontShowAgain\filterbar in the settings key.
class TfrmDontShowAgain final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDontShowAgain)

public:
    static constexpr char16_t kSection[] = u"DontShowAgain";
    static constexpr char16_t kFilterBar[] = u"filterbar";

    explicit TfrmDontShowAgain(QWidget* parent = nullptr);

    QLabel* imgIcon;
    QLabel* header; // "How To Use" unless told otherwise
    QLabel* msg;
    QCheckBox* chkDontShowAgain;
    QPushButton* btnOK;
    // How a ticked box saves the settings; SaveSettings() when unset. The program passes its
    // settings store, which keeps the SMTP password in the desktop keyring.
    std::function<bool()> saveSettings;

public slots:
    // Ticked: writes DontShowAgain\filterbar = 1 and saves the settings. Then closes.
    void btnOKClick();
};

// Shows the information box modally with that header and text (plain text); save: as saveSettings.
void ShowDontShowAgain(const QString& header, const QString& text, QWidget* parent = nullptr,
    const std::function<bool()>& save = {});
