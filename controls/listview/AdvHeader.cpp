/*
 * A horizontal header for TAdvListView paints its captions either with the style or in an
 * owner-drawn look, marks the sort column with a glyph, and can show a filter band under the
 * captions holding one line edit and one drop button per column. Filter cells are kept in m_cells
 * by logical column, rebuilt when the section count changes and laid out whenever sections move or
 * resize. Typing in a filter edit reports to the list after a time-out or when editing finishes.
 * Mouse handlers keep the pressed, hovered and tracked sections used by painting, and let the list
 * veto a column resize. detachList blocks signals and clears the list pointer, after which cell
 * syncing, layout and painting return early.
 */
#include "controls/listview/AdvHeader.h"

#include <climits>

#include <QContextMenuEvent>
#include <QIntValidator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTimer>
#include <QToolButton>

#include "controls/listview/AdvListV.h"
#include "toolkit/htmltext/HTMLText.h"
#include "framework/widgets/ColorsQt.h"

namespace {
// Width set aside beside the caption for the sort glyph, in both header looks.
constexpr int kGlyphSpace = 16;
// Filter text limit, applied as the edits' max length and again when text is read or written.
constexpr int kMaxFilterText = 255;
// Upper bound of a filter button's width; narrower sections give the button half their width.
constexpr int kFilterButtonWidth = 16;
} // namespace

TAdvHeaderView::TAdvHeaderView(TAdvListView* list)
    : QHeaderView(Qt::Horizontal, list)
    , m_list(list)
{
    setStretchLastSection(false);
    // A zero minimum lets columns shrink to nothing; layoutFilterEdits then hides that column's
    // cell.
    setMinimumSectionSize(0);
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Tracking makes mouseMoveEvent arrive without a pressed button, which hot tracking needs.
    setMouseTracking(true);
    connect(this, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (logical >= 0)
            m_list->headerClicked(logical);
    });
    // The cell vector follows the section count, so cells and logical columns stay index for
    // index.
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { syncFilterCells(); });
    connect(this, &QHeaderView::sectionResized, this, [this] { layoutFilterEdits(); });
    connect(this, &QHeaderView::sectionMoved, this, [this] { layoutFilterEdits(); });
    connect(this, &QHeaderView::geometriesChanged, this, [this] { layoutFilterEdits(); });
    connect(this, &QHeaderView::sectionHandleDoubleClicked, this, [this](int logical) {
        // The platform list sizes a column to its contents on a divider double click.
        m_list->SetColumnWidth(logical, -1);
        viewport()->update();
    });
}

TAdvHeaderView::~TAdvHeaderView() = default;

void TAdvHeaderView::detachList()
{
    // The list's members are going away while its base classes still emit header signals.
    blockSignals(true);
    // With no list, syncFilterCells, layoutFilterEdits and paintEvent return at once.
    m_list = nullptr;
}

// ---- Sizes ----

int TAdvHeaderView::captionHeight() const
{
    // HeaderHeight is used as the font's pixel size, raised to at least 1; if that font's metrics
    // height is 15, the caption is 19 pixels tall.
    if (m_list && m_list->HeaderOwnerDraw()) {
        QFont f = m_list->HeaderFont();
        f.setPixelSize(std::max(m_list->HeaderHeight(), 1));
        return QFontMetrics(f).height() + 4;
    }
    return QHeaderView::sizeHint().height();
}

int TAdvHeaderView::filterBandHeight() const
{
    // Each edit and button takes this height minus 2, leaving a one-pixel margin above and below.
    return fontMetrics().height() + 8;
}

QSize TAdvHeaderView::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // Only the height changes: caption plus filter band when the band is shown.
    s.setHeight(captionHeight() + (m_filterBar ? filterBandHeight() : 0));
    return s;
}

bool TAdvHeaderView::inFilterBand(const QPoint& pos) const
{
    // Every point at or below the caption's bottom belongs to the filter band while it is shown.
    return m_filterBar && pos.y() >= captionHeight();
}

int TAdvHeaderView::handleAt(int x) const
{
    // The same rule as the header's own resize handle: within the grip margin of a section edge.
    const int visual = visualIndexAt(x);
    // Near a section's left edge the handle is the previous visible section in visual order; near
    // its right edge it is the section itself. With grip 4 and a section at 100, 80 wide: x=102
    // gives the previous section, x=178 this one, x=140 gives -1.
    if (visual < 0)
        return -1;
    const int logical = logicalIndex(visual);
    const int pos = sectionViewportPosition(logical);
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const bool atLeft = x < pos + grip;
    const bool atRight = x > pos + sectionSize(logical) - grip;
    if (atLeft) {
        for (int v = visual - 1; v >= 0; --v) {
            const int l = logicalIndex(v);
            if (!isSectionHidden(l))
                return l;
        }
        return -1;
    }
    return atRight ? logical : -1;
}

// ---- Filter band ----

void TAdvHeaderView::setFilterBarShown(bool on)
{
    if (on == m_filterBar)
        return;
    m_filterBar = on;
    syncFilterCells();
    updateGeometry();
    viewport()->update();
    layoutFilterEdits();
}

void TAdvHeaderView::setFilterTimeOut(int ms)
{
    // Negative time-outs become 0, and every existing timer takes the new interval.
    m_filterTimeOut = std::max(ms, 0);
    for (FilterCell& cell : m_cells)
        cell.timer->setInterval(m_filterTimeOut);
}

void TAdvHeaderView::syncFilterCells()
{
    if (!m_list)
        return;
    const auto n = static_cast<size_t>(count());
    // Surplus cells are removed from the end, deleting their widgets and timer, which also removes
    // their connections.
    while (m_cells.size() > n) {
        FilterCell& cell = m_cells.back();
        delete cell.edit;
        delete cell.button;
        delete cell.timer;
        m_cells.pop_back();
    }
    while (m_cells.size() < n)
        makeFilterCell(static_cast<int>(m_cells.size()));
    layoutFilterEdits();
}

void TAdvHeaderView::makeFilterCell(int column)
{
    FilterCell cell;
    // The widgets are children of the header and stay hidden until layoutFilterEdits places them.
    cell.edit = new QLineEdit(this);
    cell.edit->setMaxLength(kMaxFilterText);
    cell.edit->setFrame(true);
    cell.edit->hide();
    cell.button = new QToolButton(this);
    cell.button->setAutoRaise(true);
    cell.button->setArrowType(Qt::DownArrow);
    // NoFocus keeps a button click from taking the focus out of the filter edit.
    cell.button->setFocusPolicy(Qt::NoFocus);
    cell.button->hide();
    cell.timer = new QTimer(this);
    cell.timer->setSingleShot(true);
    cell.timer->setInterval(m_filterTimeOut);
    m_cells.push_back(cell);

    // The column is captured by value; it stays valid because cells are removed only from the end
    // together with the sources of these connections.
    connect(cell.edit, &QLineEdit::textEdited, this, [this, column] {
        FilterCell& c = m_cells[static_cast<size_t>(column)];
        c.pending = true;
        // With a 500 ms time-out, typing a then b 200 ms apart reports once, 500 ms after b.
        c.timer->start(m_filterTimeOut); // each keystroke restarts the time-out
    });
    // Enter or focus loss reports at once, but only if a typed change is still waiting; leaving
    // the edit untouched reports nothing.
    connect(cell.edit, &QLineEdit::editingFinished, this, [this, column] {
        if (m_cells[static_cast<size_t>(column)].pending)
            fireFilterChange(column);
    });
    connect(cell.timer, &QTimer::timeout, this, [this, column] { fireFilterChange(column); });
    connect(cell.button, &QToolButton::clicked, this, [this, column] {
        if (m_list)
            m_list->filterButtonClicked(column);
    });
}

void TAdvHeaderView::fireFilterChange(int column)
{
    FilterCell& cell = m_cells[static_cast<size_t>(column)];
    // Stopping the timer and clearing pending makes one edit report once, whichever of timer or
    // editingFinished comes first.
    cell.timer->stop();
    cell.pending = false;
    if (m_list)
        m_list->filterChanged(column);
}

void TAdvHeaderView::layoutFilterEdits()
{
    if (!m_list)
        return;
    const int top = captionHeight();
    const int h = filterBandHeight();
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const FilterCell& cell = m_cells[i];
        const int logical = static_cast<int>(i);
        const int w = sectionSize(logical);
        // Cells of hidden or zero-width sections, or all cells when the band is off, are hidden
        // rather than placed.
        if (!m_filterBar || isSectionHidden(logical) || w <= 0) {
            cell.edit->hide();
            cell.button->hide();
            continue;
        }
        const int x = sectionViewportPosition(logical);
        // A 20-pixel section gives a 10-pixel button and an 8-pixel edit; a 100-pixel section
        // gives 16 and 82.
        const int buttonW = std::min(kFilterButtonWidth, w / 2);
        cell.edit->setGeometry(x + 1, top + 1, std::max(w - buttonW - 2, 0), h - 2);
        cell.button->setGeometry(x + w - buttonW - 1, top + 1, buttonW, h - 2);
        cell.edit->show();
        cell.button->show();
    }
}

QString TAdvHeaderView::columnFilter(int column, bool numeric) const
{
    const QLineEdit* edit = filterEdit(column);
    if (!edit)
        return {};
    // Numeric filters read as integers after trimming: " 42 " gives "42", and "abc" or an empty
    // edit gives "0".
    if (numeric) {
        bool ok = false;
        const int number = edit->text().trimmed().toInt(&ok);
        return QString::number(ok ? number : 0);
    }
    return edit->text().left(kMaxFilterText);
}

void TAdvHeaderView::setColumnFilter(int column, int type, const QString& text, int number)
{
    if (column < 0 || column >= static_cast<int>(m_cells.size()))
        return;
    FilterCell& cell = m_cells[static_cast<size_t>(column)];
    // Blocking the edit's signals keeps a programmatic change from starting the time-out or
    // reporting a filter change.
    const QSignalBlocker block(cell.edit);
    cell.timer->stop();
    cell.pending = false;
    // Any type other than 1 is stored as 0, the text filter.
    cell.type = type == 1 ? 1 : 0;
    if (cell.type == 1) {
        // An existing validator is kept; a new one is parented to the edit and limits typing to
        // integers.
        if (!cell.edit->validator())
            cell.edit->setValidator(new QIntValidator(INT_MIN, INT_MAX, cell.edit));
        cell.edit->setText(QString::number(number));
    } else {
        if (const QValidator* v = cell.edit->validator()) {
            // The validator is detached before it is deleted so the edit never holds a freed
            // pointer.
            cell.edit->setValidator(nullptr);
            delete v;
        }
        cell.edit->setText(text.left(kMaxFilterText));
    }
}

QLineEdit* TAdvHeaderView::filterEdit(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_cells.size()))
        return nullptr;
    return m_cells[static_cast<size_t>(column)].edit;
}

QToolButton* TAdvHeaderView::filterButton(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_cells.size()))
        return nullptr;
    return m_cells[static_cast<size_t>(column)].button;
}

// ---- Mouse ----

void TAdvHeaderView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Presses in the band neither click nor resize sections; the filter widgets are children and
    // take their own clicks.
    if (inFilterBand(pos)) {
        event->accept(); // the filter band is no part of the caption buttons
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const int handle = handleAt(pos.x());
        // Only interactive sections are tracked; if the list clears allow, the press is swallowed
        // and the base never starts the resize.
        if (handle >= 0 && sectionResizeMode(handle) == QHeaderView::Interactive) {
            bool allow = true;
            m_list->startColumnTrack(handle, allow);
            if (!allow) {
                event->accept();
                return;
            }
            m_trackColumn = handle;
        } else {
            // The pressed section is drawn sunken until the release.
            m_pressedSection = logicalIndexAt(pos.x());
            viewport()->update();
        }
    }
    QHeaderView::mousePressEvent(event);
}

void TAdvHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base runs first so the resize is finished before endColumnTrack, which gets the column
    // after m_trackColumn is reset.
    QHeaderView::mouseReleaseEvent(event);
    if (m_pressedSection >= 0) {
        m_pressedSection = -1;
        viewport()->update();
    }
    if (m_trackColumn >= 0) {
        const int column = m_trackColumn;
        m_trackColumn = -1;
        m_list->endColumnTrack(column);
    }
}

void TAdvHeaderView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // The filter band counts as no section, and a hover change repaints only while hot tracking is
    // on.
    const int hover = inFilterBand(pos) ? -1 : logicalIndexAt(pos.x());
    if (hover != m_hoverSection) {
        m_hoverSection = hover;
        if (m_list->HeaderHotTrack())
            viewport()->update();
    }
    QHeaderView::mouseMoveEvent(event);
}

void TAdvHeaderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double clicks in the band are swallowed so they do not reach the section handle's
    // size-to-contents action.
    if (inFilterBand(event->position().toPoint())) {
        event->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

void TAdvHeaderView::leaveEvent(QEvent* event)
{
    if (m_hoverSection >= 0) {
        m_hoverSection = -1;
        viewport()->update();
    }
    QHeaderView::leaveEvent(event);
}

void TAdvHeaderView::contextMenuEvent(QContextMenuEvent* event)
{
    // logicalIndexAt takes viewport x, which already includes the horizontal scroll position.
    const int column = logicalIndexAt(event->pos().x());
    if (column >= 0)
        m_list->columnRClick(column);
    // The event is accepted even off any section, so the context menu goes no further.
    event->accept();
}

// ---- Painting ----

void TAdvHeaderView::paintEvent(QPaintEvent* event)
{
    if (!m_list)
        return;
    // The base paints each section through paintSection.
    QHeaderView::paintEvent(event);
    // Only the caption height right of the last visible section is filled; the filter band there
    // stays unpainted.
    if (m_list->HeaderOwnerDraw() && m_list->HeaderColor().isValid() && count() > 0) {
        // The owner-drawn header also fills the space right of the last column.
        int right = 0;
        for (int v = 0; v < count(); ++v) {
            const int l = logicalIndex(v);
            if (!isSectionHidden(l))
                right = std::max(right, sectionViewportPosition(l) + sectionSize(l));
        }
        if (right < viewport()->width()) {
            QPainter p(viewport());
            p.fillRect(QRect(right, 0, viewport()->width() - right, captionHeight()), m_list->HeaderColor());
        }
    }
}

void TAdvHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QRect band = rect;
    band.setHeight(captionHeight());
    // The part under the caption gets the window colour behind the filter widgets.
    if (m_filterBar) {
        painter->fillRect(QRect(rect.left(), band.bottom() + 1, rect.width(), rect.height() - band.height()),
            palette().color(QPalette::Window));
    }
    painter->save();
    // Clipping keeps styles and captions from drawing into the filter band.
    painter->setClipRect(band);
    if (m_list->HeaderOwnerDraw())
        paintOwnerDrawn(painter, band, logicalIndex);
    else
        paintStandard(painter, band, logicalIndex);
    painter->restore();
}

void TAdvHeaderView::paintStandard(QPainter* painter, const QRect& band, int logicalIndex) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = band;
    opt.section = logicalIndex;
    opt.textAlignment = m_list->ColumnAlignment(logicalIndex) | Qt::AlignVCenter;
    opt.state |= QStyle::State_Enabled | QStyle::State_Raised;
    if (m_list->HeaderHotTrack() && logicalIndex == m_hoverSection)
        opt.state |= QStyle::State_MouseOver;
    if (logicalIndex == m_pressedSection && sectionsClickable())
        opt.state |= QStyle::State_Sunken;
    // The flat look replaces the style's section with a fill and lines on the right and bottom.
    if (m_list->HeaderFlatStyle()) {
        painter->fillRect(band, palette().color(QPalette::Button));
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(band.topRight(), band.bottomRight());
        painter->drawLine(band.bottomLeft(), band.bottomRight());
    } else {
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    }

    const bool glyph = m_list->SortShow() && m_list->SortColumn() == logicalIndex;
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    QRect textRect = band.adjusted(margin, 0, -margin, 0);
    // The glyph's space is taken from the side where the indicator sits.
    if (glyph) {
        if (m_list->SortIndicator() == TSortIndicator::siRight)
            textRect.setRight(textRect.right() - kGlyphSpace);
        else
            textRect.setLeft(textRect.left() + kGlyphSpace);
    }
    const QString caption = m_list->ColumnCaption(logicalIndex);
    const QString shown = fontMetrics().elidedText(caption, Qt::ElideRight, std::max(textRect.width(), 0));
    painter->setPen(palette().color(QPalette::ButtonText));
    const int align = static_cast<int>(opt.textAlignment);
    painter->drawText(textRect, align | Qt::TextSingleLine, shown);
    if (glyph) {
        // The caption's real bounds place the glyph right after the text or just before it; an
        // empty caption puts it at the text area's left.
        const QRect used = fontMetrics().boundingRect(textRect, align | Qt::TextSingleLine, shown);
        paintGlyph(painter, band, shown.isEmpty() ? textRect.left() : used.right() + 1,
            shown.isEmpty() ? textRect.left() : used.left());
    }
}

void TAdvHeaderView::paintOwnerDrawn(QPainter* painter, const QRect& band, int logicalIndex) const
{
    const QColor fill
        = m_list->HeaderColor().isValid() ? m_list->HeaderColor() : palette().color(QPalette::Button);
    painter->fillRect(band, fill);
    painter->setPen(QColor(0x80, 0x80, 0x80));
    painter->drawLine(band.topRight(), band.bottomRight());
    QRect r = band.adjusted(2, 1, -2, -1);

    const QList<QPixmap> images = m_list->HeaderImages();
    const int image = m_list->ColumnImageIndex(logicalIndex);
    // Column images are drawn only while SortShow is off, and one moves the caption 16 pixels
    // right.
    if (!images.isEmpty() && image >= 0 && image < images.size() && !m_list->SortShow()) {
        const QPixmap& pm = images.at(image);
        painter->drawPixmap(r.left(), r.top() + (r.height() - pm.height()) / 2, pm);
        r.setLeft(r.left() + 16);
    }
    // A sort column of -2 never gets a glyph.
    const bool glyph
        = m_list->SortShow() && m_list->SortColumn() != -2 && m_list->SortColumn() == logicalIndex;
    QRect textRect = r;
    if (glyph) {
        if (m_list->SortIndicator() == TSortIndicator::siRight)
            textRect.setRight(textRect.right() - kGlyphSpace);
        else
            textRect.setLeft(textRect.left() + kGlyphSpace);
    }
    QFont f = m_list->HeaderFont();
    f.setPixelSize(std::max(m_list->HeaderHeight(), 1));
    painter->setFont(f);
    painter->setPen(palette().color(QPalette::ButtonText));
    const QFontMetrics fm(f);
    const int align = static_cast<int>(m_list->ColumnAlignment(logicalIndex));
    QString caption = m_list->ColumnCaption(logicalIndex);
    QRect used;
    if (m_list->CellMarkup() && caption.contains(u"</")) { // program captions may be HTML-formatted
        const TColor color = ColorsQt::fromQColor(palette().color(QPalette::ButtonText));
        // The used area is the drawn HTML width, clamped to the text area, so a following glyph
        // sits after the text.
        const int width = DrawHTMLTextSimple(painter, caption, textRect, f, color, palette()).width;
        used = QRect(textRect.left(), textRect.top(), std::min(width, textRect.width()), textRect.height());
    } else if (caption.contains(u'\r')) {
        caption.remove(u'\n');
        caption.replace(u'\r', u'\n');
        painter->drawText(textRect, align | Qt::AlignVCenter, caption, &used);
    } else {
        // Captions are shown as plain text; markup is not interpreted here.
        const QString shown = fm.elidedText(caption, Qt::ElideRight, std::max(textRect.width(), 0));
        painter->drawText(textRect, align | Qt::AlignVCenter | Qt::TextSingleLine, shown, &used);
    }
    if (glyph)
        paintGlyph(painter, band, used.isValid() ? used.right() + 1 : textRect.left(),
            used.isValid() ? used.left() : textRect.left());
}

void TAdvHeaderView::paintGlyph(QPainter* painter, const QRect& band, int textRight, int textLeft) const
{
    // One rule for both header looks: descending shows the down glyph, ascending the up glyph;
    // with header images instead, image 0 is ascending and image 1 descending.
    const bool descending = m_list->SortDirection() == TSortDirection::sdDescending;
    QPixmap pm;
    // The list's own glyphs are used only when both are set; otherwise header images 0 and 1
    // serve, and with neither nothing is drawn.
    if (!m_list->SortUpGlyph().isNull() && !m_list->SortDownGlyph().isNull()) {
        pm = descending ? m_list->SortDownGlyph() : m_list->SortUpGlyph();
    } else {
        const QList<QPixmap> images = m_list->HeaderImages();
        const int i = descending ? 1 : 0;
        if (i < images.size())
            pm = images.at(i);
    }
    if (pm.isNull())
        return;
    // The glyph is centred vertically, or top-aligned when taller than the caption.
    const int y = band.top() + std::max((band.height() - pm.height()) / 2, 0);
    int x;
    // For siRight the glyph goes 4 pixels after the text but no further right than a slot centred
    // in the band's last 16 pixels; a 10-pixel glyph, text ending at 100 and band right 199 give
    // min(104, 186) = 104. For siLeft it is centred in the 16 pixels before the text: left 50
    // gives 37.
    if (m_list->SortIndicator() == TSortIndicator::siRight)
        x = std::min(textRight + 4, band.right() - kGlyphSpace + (kGlyphSpace - pm.width()) / 2);
    else
        x = textLeft - kGlyphSpace + (kGlyphSpace - pm.width()) / 2;
    painter->drawPixmap(x, y, pm);
}
