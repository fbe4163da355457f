#pragma once

#include <QWidget>

enum TLEDColor { lcRed = 0, lcGreen = 1, lcYellow = 2 };

// A 12 x 13 lamp: red, green or yellow, lit or unlit, grey when disabled. The cells come from one
// picture shared by every lamp of the process (two columns, Lit; four rows, the colours and the
// disabled cell), drawn on first use and freed with the last lamp. Around the lamp the parent's
// background shows.
// The picture is our own artwork, drawn when the first lamp is made.
// A plain QWidget: it shows a cell of a shared picture and reports clicks without being a button
// (no focus, no pressed look, no check state), which QLabel and QAbstractButton would add or lack.
class TLED final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TLED)

public:
    static constexpr int kWidth = 12;
    static constexpr int kHeight = 13;

    explicit TLED(QWidget* parent = nullptr);
    ~TLED() override;

    bool lit() const { return m_lit; }
    void setLit(bool lit);
    TLEDColor color() const { return m_color; }
    void setColor(TLEDColor color);

    // The cell shown now: (column, row) in the shared picture.
    QPoint cell() const;
    // Whether the shared picture exists (it lives while any lamp does).
    static bool sharedBitmapAlive();
    // The shared picture itself; transparent outside the lamps.
    static const QImage& sharedBitmap();

signals:
    // The lamp's look changed: lit, colour or enabled state.
    void OnChangeState();
    // A left button released over the lamp.
    void OnClick();
    // A left double click on the lamp.
    void OnDblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void stateChanged();

    bool m_lit = false;
    TLEDColor m_color = lcRed;
};
