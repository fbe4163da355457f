#pragma once

#include <QFont>
#include <QWidget>

// A hint window that shows a cell's HTML-formatted text as the cell paints it (HTMLHint on).
// A plain QWidget: Qt's tool tip window is private to QToolTip, and a QLabel would lay the HTML
// out with QTextDocument, not with the cells' own engine.
class THTMLHintWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(THTMLHintWindow)

public:
    explicit THTMLHintWindow(QWidget* parent);

    // Shows the text at the global position, sized to its layout.
    void showHint(const QString& text, const QFont& font, const QPoint& globalPos);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
};
