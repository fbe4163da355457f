#pragma once

#include "framework/widgets/Form.h"

class Launcher;
class QLabel;
class QLineEdit;
class QPushButton;

// "Banish Address": asks for a host name and adds it to the hosts file (BanishHost), so that the
// machine can no longer connect to it. OK is enabled while the field holds text; Enter in the field
// presses it, Escape closes. A name that cannot be banished, or a hosts file that cannot be
// written, is said in the window (with the rights needed), which then stays open. The link "here"
// opens the hosts file in the desktop's editor. Freed when closed.
class TfrmBanish final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBanish)

public:
    // hostsFile: the file banished names go to; launcher opens it (both must outlive the window).
    TfrmBanish(const QString& hostsFile, Launcher& launcher, QWidget* parent = nullptr);

    // OK: banishes the field's text and closes, or says why it could not.
    void btnOKClick();
    // "here": the hosts file in the editor.
    void lblEditClick();

    QLabel* lblHeading = nullptr;
    QLabel* lblExplain = nullptr;
    QLabel* lblEdit = nullptr;
    QLineEdit* edHostname = nullptr;
    QLabel* lblError = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

signals:
    // A host name was added to the hosts file (the name as written).
    void banished(const QString& name);

private:
    QString m_hostsFile;
    Launcher& m_launcher;
};

// The main window's "Banish Hostname...": a new banish window centred on parent, the field
// holding host (selected), shown without blocking.
TfrmBanish* ShowBanishWindow(
    QWidget* parent, const QString& hostsFile, Launcher& launcher, const QString& host);
