#pragma once

#include <QLabel>
#include <QPointer>
#include <QRegion>

#include "framework/widgets/Form.h"

// The splash window shown during start-up: no border, on top, shaped to exactly its picture and
// labels. A click on the picture closes it; it frees itself when closed.
class TfrmSplash final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSplash)

public:
    explicit TfrmSplash(QWidget* parent = nullptr);

    // Lays the window out for a screen of that many pixels per inch: over 100 it grows to
    // 410 x 400 with the maker's line along the bottom. Then reshapes the window.
    void applyScreenDpi(qreal dotsPerInch);
    // The union of the rectangles of the visible child controls: the window's shape.
    QRegion childrenRegion() const;

    QLabel* imgLogo; // the picture
    QLabel* imgRadar; // a still radar
    QLabel* lblEdition; // "Professional Edition v5.2"
    QLabel* Label2; // the maker's line
    QLabel* lblLoading; // "Loading..."
    QLabel* Label4; // "You've got Connections"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void shape();
};

// The splash while it is open.
extern QPointer<TfrmSplash> frmSplash;

// Start-up: shows the splash (when showSplash is on; the caller checks). Returns the window.
TfrmSplash* ShowSplash();
// Closes and frees the splash if it is still there (start-up ends, or the user clicked it away).
void CloseSplash();
