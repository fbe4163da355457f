#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// A status bar of panels that may hold child controls: the owner places lamps, images and the like
// over a panel by its pixel position (panelRect). Panels have a width, a text, an alignment and a
// bevel; the last panel runs to the right edge. With SimplePanel on, one plain text fills the bar.
// A plain QWidget, not a QStatusBar: QStatusBar lays its widgets out in its own box layout (stretch,
// a size grip, a temporary message that hides them), while these panels are fixed pixel columns
// with bevels that the owner places child controls over (panelRect).
class TAdvStatusBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAdvStatusBar)

public:
    enum class Bevel { None, Lowered, Raised };
    struct Panel {
        int width = 50;
        QString text;
        Qt::Alignment alignment = Qt::AlignLeft;
        Bevel bevel = Bevel::Lowered;
    };

    static constexpr int kDefaultHeight = 19;
    // Gap between two panels.
    static constexpr int kGap = 2;

    explicit TAdvStatusBar(QWidget* parent = nullptr);

    int panelCount() const { return int(m_panels.size()); }
    const Panel& panel(int index) const { return m_panels.at(index); }
    int addPanel(const Panel& panel);
    void removePanel(int index);
    void setPanelWidth(int index, int width);
    void setPanelText(int index, const QString& text);
    void setPanelAlignment(int index, Qt::Alignment alignment);
    void setPanelBevel(int index, Bevel bevel);

    bool simplePanel() const { return m_simplePanel; }
    void setSimplePanel(bool on);
    const QString& simpleText() const { return m_simpleText; }
    void setSimpleText(const QString& text);

    // The rectangle of a panel's face in the bar's coordinates (inside its bevel); empty when out of
    // range or hidden by the simple panel.
    QRect panelRect(int index) const;
    // The panel under a point, -1 when none.
    int panelAt(QPoint pos) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect panelFrame(int index) const;
    void updatePanel(int index);

    QList<Panel> m_panels;
    QString m_simpleText;
    bool m_simplePanel = false;
};
