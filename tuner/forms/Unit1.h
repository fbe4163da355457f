#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QLabel>

#include "framework/widgets/Form.h"
#include "platform/Sysctl.h"
#include "tuner/NicList.h"
#include "tuner/TunerStore.h"
#include "tuner/TuningValues.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class TPelLine;

namespace NetLinks {
class LinkTable;
}

// What the tuner works on: the interface table, the sysctl root, its settings file and whether
// this process may write (root or CAP_NET_ADMIN). Tests hand in their own.
struct TunerSystem {
    NetLinks::LinkTable* links = nullptr; // not owned
    QString sysctlRoot; // empty: the kernel's own tree
    QString iniFile = TunerStore::defaultFileName();
    std::function<bool()> canApply; // empty: this process holds CAP_NET_ADMIN
};

// A label of the dialog: it takes the hover colour under the mouse, and a click toggles its
// check box or focuses its edit.
class TTunerLabel final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTunerLabel)

public:
    TTunerLabel(const QString& text, QWidget* parent);

    static QColor hoverColor() { return QColor(73, 73, 67); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// The tuner's one dialog "Kestrune 1.0": the TCP/IP values of this machine, the presets, the
// user slots and the first values it found.
class TForm1 final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    explicit TForm1(TunerSystem system, QWidget* parent = nullptr);
    ~TForm1() override;

    static constexpr int kNarrowWidth = 414;
    static constexpr int kWideWidth = 765;

    // Start-up: adapters, system values, the first-run record of the original settings.
    void FormCreate();

    // The values held between steps.
    const TuningValues& values() const { return m_values; }

    // Form fields -> values. False (and a message naming the field) when an edit is not a number
    // that fits; the values are then unchanged.
    bool FormToSettings();
    // Values -> form fields.
    void SettingsToForm();

    // Handlers.
    void btnApplyClick();
    void presetClick(int index); // tb1Click .. tb3Click
    void tb4Click(); // Load Original settings
    void User51Click(int slot); // save into slot 1..5
    void User52Click(int slot); // load slot 1..5
    void cbAdaptersChange();
    void chkBHDClick(); // captions of the five boxes
    void About1Click();
    void btnBackClick();
    void Debug1Click();
    void MakerWebsite1Click();

    // The controls, named as the dialog names them.
    QMenuBar* menu = nullptr;
    QGroupBox* grpGeneral = nullptr;
    QGroupBox* grpAdapter = nullptr;
    QLineEdit* edTCPrec = nullptr;
    QLineEdit* edMaxDACKS = nullptr;
    QLineEdit* edTTL = nullptr;
    QLineEdit* edMTU = nullptr;
    QCheckBox* chkWS = nullptr;
    QCheckBox* chkTS = nullptr;
    QCheckBox* chkSACKS = nullptr;
    QCheckBox* chkPMTUdisc = nullptr;
    QCheckBox* chkBHD = nullptr;
    QComboBox* cbAdapters = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnExit = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* lblRights = nullptr;
    QGroupBox* abt = nullptr;
    QPushButton* btnBack = nullptr;
    QLabel* lblLink = nullptr;
    std::array<QAction*, 3> tbPresets {};
    QAction* tb4 = nullptr;
    std::array<QAction*, 5> saveSlots {};
    std::array<QAction*, 5> loadSlots {};
    QAction* Exit1 = nullptr;
    QAction* MakerWebsite1 = nullptr;
    QAction* About1 = nullptr;
    QAction* Debug1 = nullptr;
    std::array<TPelLine*, 2> lines {};

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void placeControls();
    void trace(const QString& line);
    // A problem with the tuner's own file: traced, written to stderr and shown in a box.
    void reportProblem(const QString& text);
    void readSystemValues();
    void fillAdapters();
    bool canApply() const;
    QLineEdit* addEdit(const QString& label, int y);
    QCheckBox* addCheck(const QString& label, int y);

    TunerSystem m_system;
    SysctlTree m_sysctl;
    TunerStore m_store;
    std::unique_ptr<TNicList> m_nics;
    TuningValues m_values;
    int m_height = 0;
};
