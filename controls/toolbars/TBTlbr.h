#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "controls/toolbars/TBDock.h"
#include "toolkit/tbarrange/TBTlbrLayout.h"

// The toolbar and its separator.
//
// IMPLEMENTATION NOTES
// TCustomToolbar lays out its child widgets with ArrangeToolbar (TBTlbrLayout.h) in the order they
// were added (InsertionOrder): in lines on a dock, wrapped at WrapWidth when floating. A child that
// is added, removed, shown, hidden or resized re-arranges the toolbar (from the event loop, once the
// child is constructed; addControl() arranges at once). A floating toolbar resizes only from its
// four edges and snaps to its possible floating sizes while the edge is dragged; the size chosen
// sets WrapWidth. Orientation pairs are not built: the program registers none.

class TToolbarSep;

class TCustomToolbar : public TCustomToolWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCustomToolbar)
    Q_PROPERTY(int WrapWidth READ WrapWidth WRITE SetWrapWidth)

public:
    // parent: a dock or a form, as for every tool window.
    explicit TCustomToolbar(QWidget* parent = nullptr);
    ~TCustomToolbar() override;

    // Makes control a child of the toolbar (if it is not yet) at the end of InsertionOrder and
    // arranges.
    void addControl(QWidget* control);
    // The controls in insertion order (those no longer on the toolbar are left out).
    QList<QWidget*> InsertionOrder() const;

    // Floating client width at which the controls wrap; 0 = one line.
    int WrapWidth() const { return m_wrapWidth; }
    void SetWrapWidth(int value);
    // Line breaks of the last floating layout that fell on separators.
    const QList<TWrapBreak>& WrapBreaks() const { return m_wrapBreaks; }

    int GetMaxControlSize(TDockType dockType) const override;
    QSize GetMinimumSize() const override { return { 0, 0 }; }
    QSize ArrangeControls(bool move, TDock* target) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void ResizeBegin(TResizeEdge edge) override;
    void ResizeTrack(QRect& rect, TResizeEdge edge) override;
    void ResizeEnd(bool accepted) override;

private:
    QList<TToolbarItem> items(const QList<QWidget*>& controls) const;
    void watch(QWidget* control);
    void queueArrange();

    QList<QPointer<QWidget>> m_order;
    QList<TWrapBreak> m_wrapBreaks;
    int m_wrapWidth = 0;
    int m_arranging = 0;
    bool m_arrangeQueued = false;
    TToolbarSnap m_snap;
    int m_trackedWrapWidth = 0;
};

// The toolbar the forms use.
class TToolbar final : public TCustomToolbar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TToolbar)

public:
    using TCustomToolbar::TCustomToolbar;
};

// A gap between groups of a toolbar's controls with an etched line (none when Blank). A press on it
// reaches the toolbar, so it drags the bar.
// A plain QWidget: QFrame's line shapes draw the style's line in a fixed direction, while the gap
// draws the toolbar's etched line (or none) across the way its dock runs.
class TToolbarSep final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TToolbarSep)
    Q_PROPERTY(bool Blank READ Blank WRITE SetBlank)
    Q_PROPERTY(int SizeHorz READ SizeHorz WRITE SetSizeHorz)
    Q_PROPERTY(int SizeVert READ SizeVert WRITE SetSizeVert)

public:
    // Throws EInvalidOperation "TToolbarSep can only be placed on a TToolbar" for any other parent.
    explicit TToolbarSep(QWidget* parent);

    bool Blank() const { return m_blank; }
    void SetBlank(bool value);
    // Length along a horizontal (and floating) and a vertical toolbar, at least 1.
    int SizeHorz() const { return m_sizeHorz; }
    void SetSizeHorz(int value);
    int SizeVert() const { return m_sizeVert; }
    void SetSizeVert(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_blank = false;
    int m_sizeHorz = 6;
    int m_sizeVert = 6;
};
