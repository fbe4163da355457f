#pragma once

#include "ui/options/OptionsPage.h"

class Launcher;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Remote Access page: the status server, its page and its login, and the addresses it will be
// reached at. The password is never shown: its field says whether one is set, and a field left
// untouched keeps it.
class TRemoteAccessPage final : public TOptionsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRemoteAccessPage)

public:
    // launcher opens the addresses; hostName and address: this machine's, for the addresses.
    TRemoteAccessPage(Launcher* launcher, QString hostName, QString address, QWidget* parent);

    void fill(const SettingsValues& values) override;
    std::optional<Problem> check() const override;
    // The addresses from the port text.
    void updateServerUrls();

    QCheckBox* chkEnableWS = nullptr;
    QLineEdit* edWSporttouse = nullptr;
    QCheckBox* chkWSincludeStats = nullptr;
    QCheckBox* chkMetaRefresh = nullptr;
    TExSpinEdit* spinMetaRefresh = nullptr;
    QCheckBox* chkWSneedauth = nullptr;
    QLineEdit* edWSusername = nullptr;
    QLineEdit* edWSpassword = nullptr;
    QLabel* lblWSwarning = nullptr;
    QPushButton* lblUrlHost = nullptr;
    QPushButton* lblUrlAddress = nullptr;
    QPushButton* btnCopyUrlHost = nullptr;
    QPushButton* btnCopyUrlAddress = nullptr;

private:
    Launcher* m_launcher;
    QString m_hostName;
    QString m_address;
    bool m_passwordStored = false;
    bool m_passwordEdited = false;
};
