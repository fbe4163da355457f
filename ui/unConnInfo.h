#pragma once

#include <QString>

#include "core/Connection.h"
#include "framework/widgets/Form.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
struct SettingsValues;

// The connection information window: one connection in detail. Stays on top, Escape closes it,
// it frees itself when closed.
class TfrmConnInfo final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmConnInfo)

public:
    // settings: useAdvApi decides whether the owning process is shown (the program's, as they stand).
    explicit TfrmConnInfo(const SettingsValues& settings, QWidget* parent = nullptr);

    // Fills the fields from the entry at index of the connection list.
    void fill(const TConnection& entry, int index);
    // The fallback filler: the entry's fields without the process id (its "?" disabled) and the
    // age in the clock form.
    void fillFallback(const TConnection& entry, int index);
    const TConnection& entry() const { return m_entry; }

    QLineEdit* infIP = nullptr;
    QLineEdit* infHostname = nullptr;
    QLineEdit* infRPort = nullptr;
    QLineEdit* infLocalIP = nullptr;
    QLineEdit* infLocalHostname = nullptr;
    QLineEdit* infLPort = nullptr;
    QLineEdit* infProto = nullptr;
    QLineEdit* infState = nullptr;
    QLineEdit* infProc = nullptr;
    QPlainTextEdit* infStateDesc = nullptr;
    QLabel* lblAwareSince = nullptr;
    QLabel* lblRecognizedText = nullptr;
    QToolButton* btnLPlookup = nullptr;
    QToolButton* btnRPlookup = nullptr;
    QToolButton* btnProcLookup = nullptr;

    // "?" beside the process: the process information window for the process in infProc's tag.
    void btnProcLookupClick();

signals:
    // "?" beside the process; the program opens the process information window for pid.
    void processInfoRequested(quint32 pid);
    // The recognized-name label was clicked.
    void recognizeRequested(const TConnection& entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const SettingsValues& m_settings;
    TConnection m_entry;
};
