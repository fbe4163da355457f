#pragma once

#include <QDialog>

// The base of the program's windows other than the main window: a top-level dialog that
// closes on Escape (unless told otherwise) and can free itself when closed.
class TForm : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm)

public:
    explicit TForm(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Escape (without modifiers) closes the window, through close() so closeEvent runs. Default on.
    void setCloseOnEscape(bool on) { m_closeOnEscape = on; }
    bool closeOnEscape() const { return m_closeOnEscape; }

    // The window deletes itself when closed (Qt::WA_DeleteOnClose). Default off.
    void setFreeOnClose(bool on);
    bool freeOnClose() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_closeOnEscape = true;
};
