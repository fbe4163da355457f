#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// A window of the whole program (one that outlives the windows it is opened from, as the lookup
// tools window does) and the window it was last opened from. While that opener shows, the window
// manager keeps the window above it (X11Stacking), so an opener that stays on top (the alert
// window) covers it neither when it opens nor when the opener comes up again. The tie ends when
// the opener hides or goes, when the window hides, and at the next opening from elsewhere: the
// window is then an ordinary one again, which a later alert comes up above. Freed before the
// window.
class OpenedWindow final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OpenedWindow)

public:
    // window: shown by its callers, which tell openedFrom after each showing.
    explicit OpenedWindow(QWidget& window, QObject* parent = nullptr);
    ~OpenedWindow() override;

    // The window has just been shown (or raised) from opener: tied to opener's window while both
    // show. nullptr, or an opener that does not show: from no window in particular (no tie).
    void openedFrom(QWidget* opener);
    // The window it is tied to now, or nullptr.
    QWidget* opener() const { return m_tied ? m_opener.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void untie();

    QWidget& m_window;
    QPointer<QWidget> m_opener;
    bool m_tied = false;
};
