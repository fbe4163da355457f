#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "framework/widgets/Form.h"

class SettingsStore;

// The information box with "Don't Show This Information Again". Its one user is the filter
// bar's first-use box, so a ticked box sets DontShowAgain\filterbar in the settings key.
class TfrmDontShowAgain final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDontShowAgain)

public:
    static constexpr char16_t kSection[] = u"DontShowAgain";
    static constexpr char16_t kFilterBar[] = u"filterbar";

    // store: the settings a ticked box saves (with the SMTP password in the desktop keyring).
    explicit TfrmDontShowAgain(SettingsStore& store, QWidget* parent = nullptr);

    QLabel* imgIcon;
    QLabel* header; // "How To Use" unless told otherwise
    QLabel* msg;
    QCheckBox* chkDontShowAgain;
    QPushButton* btnOK;

public slots:
    // Ticked: writes DontShowAgain\filterbar = 1 and saves the settings. Then closes.
    void btnOKClick();

private:
    SettingsStore& m_store;
};

// Shows the information box modally with that header and text (plain text).
void ShowDontShowAgain(
    const QString& header, const QString& text, SettingsStore& store, QWidget* parent = nullptr);
