/*
 * Shows changed grid cells one at a time, from a queue of pending texts that drives one timer.
 * queue() appends a cell; only when the queue was empty does it frame that cell and start the
 * timer. Each step() writes the front cell's text into column 2 and frames the next cell; when the
 * queue empties it hides the frame and stops the timer. finish() writes every pending text at
 * once. One FlashFrame widget is reused while the framed grid stays the same. Grids are held
 * through QPointer, so a grid destroyed while its cell is queued is skipped.
 */
#include "stats/forms/StatsFlash.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

#include "controls/smallcontrols/Clrgrid.h"
#include "toolkit/simpletimer/SimpleTimer.h"

namespace {

// The rectangle: a child of the grid's viewport that only paints a focus frame and lets the mouse through.
class FlashFrame final : public QWidget {
public:
    explicit FlashFrame(QWidget* parent)
        : QWidget(parent)
    {
        // Clicks and hovering pass through to the grid cell beneath the frame.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without a background only the frame is painted, so the cell's old text stays visible
        // inside it.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
};

} // namespace

StatsFlash::StatsFlash()
    : m_timer(std::make_unique<TSimpleTimer>(kStepMs, [this](TSimpleTimer*) { step(); }))
{
}

StatsFlash::~StatsFlash()
{
    // The timer's callback calls back into this object, so the timer is stopped before teardown.
    // The frame belongs to a viewport, not to this object; QPointer makes it null if the viewport
    // already deleted it.
    m_timer->setEnabled(false);
    delete m_frame.data();
}

void StatsFlash::queue(TColorStringGrid* grid, int row, const QString& text)
{
    m_pending.push_back({ grid, row, text });
    // A longer queue means the timer is already running and the frame is already on an earlier
    // cell.
    if (m_pending.size() == 1) {
        frame(m_pending.front());
        m_timer->setEnabled(true);
    }
}

void StatsFlash::step()
{
    // A tick with nothing queued, for example one driven by hand after finish(), only clears the
    // frame and stops the timer.
    if (m_pending.empty()) {
        unframe();
        m_timer->setEnabled(false);
        return;
    }
    // The text is moved out before the entry is popped so that it survives; a grid that was
    // destroyed drops its text.
    const Pending done = std::move(m_pending.front());
    m_pending.pop_front();
    if (done.grid)
        done.grid->setCells(2, done.row, done.text);
    if (m_pending.empty()) {
        unframe();
        m_timer->setEnabled(false);
    } else {
        frame(m_pending.front());
    }
}

void StatsFlash::finish()
{
    m_timer->setEnabled(false);
    for (const Pending& cell : m_pending)
        if (cell.grid)
            cell.grid->setCells(2, cell.row, cell.text);
    m_pending.clear();
    unframe();
}

void StatsFlash::frame(const Pending& cell)
{
    if (!cell.grid) {
        unframe();
        return;
    }
    QWidget* viewport = cell.grid->viewport();
    // visualRect is in viewport coordinates, so the frame must be a child of this grid's viewport;
    // a frame in another grid's viewport is replaced.
    if (!m_frame || m_frame->parentWidget() != viewport) {
        delete m_frame.data();
        m_frame = new FlashFrame(viewport);
    }
    m_frame->setGeometry(cell.grid->visualRect(cell.grid->model()->index(cell.row, 2)));
    m_frame->show();
    // raise keeps the frame above any other children of the viewport.
    m_frame->raise();
    m_framedGrid = cell.grid;
    m_framedRow = cell.row;
}

void StatsFlash::unframe()
{
    if (m_frame)
        m_frame->hide();
    m_framedGrid = nullptr;
    m_framedRow = -1;
}

TColorStringGrid* StatsFlash::framedGrid() const
{
    return m_framedGrid.data();
}

int StatsFlash::framedRow() const
{
    // When the framed grid has been destroyed, this gives -1 even though the row is still stored.
    return m_framedGrid ? m_framedRow : -1;
}
