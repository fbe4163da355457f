#pragma once

#include <deque>
#include <memory>

#include <QPointer>
#include <QString>

class QWidget;
class TColorStringGrid;
class TSimpleTimer;

// Shows changed statistics cells one after the other: a focus rectangle is drawn around a cell, and one
// step (75 ms) later the cell takes its new text and the rectangle moves on to the next changed cell.
// The steps come from a timer, so the GUI thread never waits; a new batch first completes the last.
class StatsFlash final {
public:
    static constexpr int kStepMs = 75;

    StatsFlash();
    ~StatsFlash();
    StatsFlash(const StatsFlash&) = delete;
    StatsFlash& operator=(const StatsFlash&) = delete;

    // Queues the new text of a cell (column 2 of `row`); the first queued cell is framed at once.
    void queue(TColorStringGrid* grid, int row, const QString& text);
    // Gives every queued cell its text now and removes the rectangle.
    void finish();
    // One step, as the timer runs it: the framed cell takes its text, the next one is framed.
    void step();

    bool busy() const { return !m_pending.empty(); }
    int pendingCount() const { return int(m_pending.size()); }
    // The framed cell: its grid and row, or nullptr and -1 when no rectangle is shown.
    TColorStringGrid* framedGrid() const;
    int framedRow() const;
    // The step timer (tests run its ticks by hand).
    TSimpleTimer& timer() { return *m_timer; }

private:
    struct Pending {
        QPointer<TColorStringGrid> grid;
        int row = 0;
        QString text;
    };
    void frame(const Pending& cell);
    void unframe();

    std::deque<Pending> m_pending;
    std::unique_ptr<TSimpleTimer> m_timer;
    QPointer<QWidget> m_frame;
    QPointer<TColorStringGrid> m_framedGrid;
    int m_framedRow = -1;
};
