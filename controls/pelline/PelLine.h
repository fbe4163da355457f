#pragma once

#include <QColor>
#include <QWidget>

// A graphic control that draws chosen sides of its rectangle with a one-pixel pen, used to
// decorate group boxes and forms.
// A plain QWidget: QFrame draws a whole box or one centred line, never a chosen set of sides.
class TPelLine final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPelLine)

public:
    enum TLinePosition : unsigned {
        lpLeft = 1,
        lpTop = 2,
        lpRight = 4,
        lpBottom = 8,
    };
    // A set of TLinePosition bits.
    using TLinePositions = unsigned;

    explicit TPelLine(QWidget* parent = nullptr);

    QColor PenColor() const { return m_penColor; }
    // Repaints when the colour changes.
    void setPenColor(const QColor& color);

    TLinePositions DrawLines() const { return m_drawLines; }
    // Repaints when the set changes; bits beyond the four sides are dropped.
    void setDrawLines(TLinePositions lines);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_penColor = Qt::black;
    TLinePositions m_drawLines = lpLeft | lpTop | lpRight | lpBottom;
};
