// Owner-drawn cells of the list view: the row painter, cell kinds, anchors and URLs under the
// mouse, and the CellMarkup switch that keeps outside text plain.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include "controls/listview/AdvHeader.h"
#include "controls/listview/AdvListV.h"
#include "toolkit/htmltext/HTMLText.h"
#include "framework/Launcher.h"
#include "tests/support/RecordingLauncher.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Fixture: a shown owner-drawn list of three 150-pixel columns and four 24-pixel rows. Row r has
// the caption rowr and the sub-items ar and br, so every cell has known text and a known
// rectangle.
class CellList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recording launcher collects the URLs the list opens instead of launching them.
        // TearDown clears the static instance so it never points at this fixture's member after
        // the fixture is destroyed.
        Launcher::setInstance(&launcher);
        // A fixed font and pixel size keep text widths fixed, so the pixel positions the tests
        // look for don't move.
        QFont f(u"DejaVu Sans"_s);
        f.setPixelSize(12);
        list.SetListFont(f);
        for (int c = 0; c < 3; ++c)
            list.AddColumn(u"C%1"_s.arg(c), 150);
        // Owner drawing sends every row through the list's own row painter, which is what the
        // pixel checks inspect.
        list.SetOwnerDraw(true);
        list.SetItemHeight(24);
        for (int r = 0; r < 4; ++r) {
            TListItem item;
            item.Caption = u"row%1"_s.arg(r);
            item.SubItems << u"a%1"_s.arg(r) << u"b%1"_s.arg(r);
            list.AddItem(item);
        }
        list.resize(500, 200);
        // The list is shown and pending events are processed, so the viewport has its size and
        // layout before any cell rectangle, hit test or grab is asked for.
        list.show();
        QApplication::processEvents();
    }
    void TearDown() override { Launcher::setInstance(nullptr); }

    QImage shot()
    {
        // Repaint comes first so the grab reflects settings changed since the last paint.
        // Converting to RGB32 lets pixelColor be compared with opaque QColors.
        list.Repaint();
        return list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The first point of the cell on an anchor, scanning its middle line; invalid when none.
    QPoint anchorPoint(int row, int column, const QString& value)
    {
        // Columns are scanned left to right and, within each, every second pixel row from the top.
        // The first hit is therefore the leftmost x at which any sampled y lies on the wanted
        // anchor.
        const QRect cell = list.GetCellRect(row, column);
        for (int x = cell.left(); x < cell.left() + cell.width(); ++x) {
            for (int y = cell.top(); y < cell.top() + cell.height(); y += 2) {
                const THTMLResult hit = list.HitTestCell(row, column, QPoint(x, y));
                if (hit.anchorHit && hit.anchorValue == value)
                    return QPoint(x + 1, y);
            }
        }
        // A default QPoint is (0, 0), which isNull() reports; callers assert on that.
        return {};
    }

    // Moves go to the viewport, which receives the list's mouse events and whose cursor the tests
    // read.
    void move(const QPoint& pos) { QTest::mouseMove(list.viewport(), pos); }

    RecordingLauncher launcher;
    TAdvListView list;
};

// Counts the pixels equal to c inside r, clipped to the image. QRect right() and bottom() are
// inclusive, hence <=; for example, QRect(x, top, 1, h) covers exactly h pixels of one column.
int countColor(const QImage& img, const QRect& r, const QColor& c)
{
    int n = 0;
    for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), img.height() - 1); ++y) {
        for (int x = std::max(r.left(), 0); x <= std::min(r.right(), img.width() - 1); ++x)
            n += img.pixelColor(x, y) == c;
    }
    return n;
}

} // namespace

TEST_F(CellList, CellKindsFollowTheText)
{
    struct Case {
        QString text;
        TCellKind kind;
    };
    // URL display is switched on before classifying, since the URL cases expect TCellKind::URL.
    list.SetURLShow(true);
    // Each marked-up kind is paired with a near miss that must stay Plain: a progress prefix with
    // a non-number, or an opening tag with no closing one.
    const Case cases[] = {
        { u"{\\rtf1 x}"_s, TCellKind::RichText },
        { u"{|50"_s, TCellKind::Progress },
        { u"{|abc"_s, TCellKind::Plain }, // not a whole number: shown as it stands
        { u"<b>x</b>"_s, TCellKind::HTML },
        { u"<b>x"_s, TCellKind::Plain }, // only a closing tag makes an HTML cell
        { u"http://h/"_s, TCellKind::URL },
        { u"mailto:a@b"_s, TCellKind::URL },
        { u"<a \"http://h\">x</a>"_s, TCellKind::HTML },
        { u"plain"_s, TCellKind::Plain },
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.CellKind(c.text), c.kind) << c.text.toStdString();
    // With markup off, every marked-up kind collapses to Plain, whatever its prefix.
    list.SetCellMarkup(false);
    EXPECT_EQ(list.CellKind(u"<b>x</b>"_s), TCellKind::Plain);
    EXPECT_EQ(list.CellKind(u"{|50"_s), TCellKind::Plain);
    EXPECT_EQ(list.CellKind(u"{\\rtf1 x}"_s), TCellKind::Plain);
}

TEST_F(CellList, AnchorsUnderTheMouse)
{
    // Cell (1, 1) gets two anchors separated by a space: one whose value has a protocol and one
    // without.
    list.SetCellText(1, 1, u"x<a \"http://h/\">yyyy</a> <a \"second\">zzzz</a>"_s);
    QStringList events;
    QStringList clicked;
    bool handleUrls = false;
    QStringList anchorClicks;
    // The receiver is the connections' context object. The lambdas capture locals by reference,
    // and destroying the receiver at the end of the test disconnects them before those locals go.
    QObject receiver;
    QObject::connect(
        &list, &TAdvListView::OnAnchorEnter, &receiver, [&](const QString& a) { events << u"enter "_s + a; });
    QObject::connect(
        &list, &TAdvListView::OnAnchorExit, &receiver, [&](const QString& a) { events << u"exit "_s + a; });
    QObject::connect(
        &list, &TAdvListView::OnURLClick, &receiver, [&](int item, const QString& url, bool& handled) {
            clicked << u"%1 %2"_s.arg(item).arg(url);
            // The handled out-flag follows handleUrls. False lets the list open the URL through
            // the launcher; true keeps it from doing so.
            handled = handleUrls;
        });
    QObject::connect(
        &list, &TAdvListView::OnAnchorClick, &receiver, [&](const QString& a) { anchorClicks << a; });
    const QPoint first = anchorPoint(1, 1, u"http://h/"_s);
    const QPoint second = anchorPoint(1, 1, u"second"_s);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    // Column 2 of the same row holds the plain text b1, so its centre is a spot with no anchor.
    const QPoint outside = list.GetCellRect(1, 2).center();

    move(outside);
    EXPECT_NE(list.viewport()->cursor().shape(), Qt::PointingHandCursor);
    move(first);
    EXPECT_EQ(list.viewport()->cursor().shape(), Qt::PointingHandCursor);
    // A second move inside the same anchor must not fire enter again.
    move(first + QPoint(1, 0));
    EXPECT_EQ(events, QStringList { u"enter http://h/"_s }); // once
    move(second); // straight from one anchor to another: neither event
    EXPECT_EQ(events, QStringList { u"enter http://h/"_s });
    // The exit names the anchor that enter named, although the pointer last rested on the second
    // anchor.
    move(outside);
    EXPECT_EQ(events, (QStringList { u"enter http://h/"_s, u"exit http://h/"_s }));
    EXPECT_NE(list.viewport()->cursor().shape(), Qt::PointingHandCursor);

    // Clicking the protocol anchor emits OnURLClick with the row index and the URL. The handler
    // leaves handled false, so the launcher records one URL.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(clicked, QStringList { u"1 http://h/"_s });
    EXPECT_EQ(launcher.urls, QStringList { u"http://h/"_s }); // not handled: opened
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(anchorClicks, QStringList { u"second"_s });
    EXPECT_EQ(clicked.size(), 1); // an anchor without a protocol is no URL
    // From here the handler marks URLs as handled, so the click is reported again but the launcher
    // count stays at one.
    handleUrls = true;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(clicked.size(), 2);
    EXPECT_EQ(launcher.urls.size(), 1); // handled by the program
}

TEST_F(CellList, OutsideTextIsNeverMarkupOrALink)
{
    // A process may be named like this by any local user.
    const QString evil = u"x<a \"file:///etc/passwd\">y</a><FONT BGCOLOR=\"#FF0000\">yyyyyyyy</FONT>"_s;
    // The text holds a file anchor and a FONT tag with a red background. With markup allowed, the
    // anchor is first located so the same point can be reused after markup is switched off.
    list.SetCellText(1, 1, evil);
    const QPoint link = anchorPoint(1, 1, u"file:///etc/passwd"_s);
    ASSERT_FALSE(link.isNull()); // with markup allowed the anchor is there ...
    list.SetCellMarkup(false);
    // One counter covers all three anchor and URL signals, so any of them firing fails the check.
    int events = 0;
    QObject receiver;
    QObject::connect(&list, &TAdvListView::OnAnchorEnter, &receiver, [&](const QString&) { ++events; });
    QObject::connect(&list, &TAdvListView::OnAnchorClick, &receiver, [&](const QString&) { ++events; });
    QObject::connect(
        &list, &TAdvListView::OnURLClick, &receiver, [&](int, const QString&, bool&) { ++events; });
    move(link);
    EXPECT_NE(list.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, link);
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(launcher.urls.isEmpty());
    // ... and painted as plain text: no red background from the FONT tag.
    EXPECT_EQ(countColor(shot(), list.GetCellRect(1, 1), QColor(Qt::red)), 0);
    // Markup is switched back on to show that the same cell then draws more than 20 red pixels, so
    // the zero count above comes from the tag being ignored.
    list.SetCellMarkup(true);
    EXPECT_GT(countColor(shot(), list.GetCellRect(1, 1), QColor(Qt::red)), 20);
}

// OpenURL is static and uses the launcher instance set here. In these cases it returns true and
// records exactly one URL for http, https with an upper-case scheme, ftp and mailto. A scheme with
// nothing after it and a URL preceded by other text are refused.
TEST(ListViewOpenURL, OnlyWebFtpAndMail)
{
    RecordingLauncher launcher;
    Launcher::setInstance(&launcher);
    struct Case {
        QString url;
        bool opens;
    };
    const Case cases[] = {
        { u"http://example.org/a"_s, true },
        { u"HTTPS://example.org"_s, true },
        { u"ftp://ftp.example.org/pub"_s, true },
        { u"mailto:someone@example.org"_s, true },
        { u"file:///etc/passwd"_s, false },
        { u"/usr/share/applications/x.desktop"_s, false },
        { u"javascript:alert(1)"_s, false },
        { u"smb://host/share"_s, false },
        { u"http://"_s, false },
        { u"see http://x"_s, false },
    };
    for (const Case& c : cases) {
        // The record is cleared per case, so the size checks count only this call.
        launcher.urls.clear();
        EXPECT_EQ(TAdvListView::OpenURL(c.url), c.opens) << c.url.toStdString();
        EXPECT_EQ(launcher.urls.size(), c.opens ? 1 : 0) << c.url.toStdString();
    }
    // Unlike the fixture, this plain test must clear the instance itself.
    Launcher::setInstance(nullptr);
}

TEST_F(CellList, UrlCellsLookAndClick)
{
    list.SetURLShow(true);
    list.SetURLColor(QColor(0, 0, 250));
    // This call and the GetCellRect(2, 2) below use the same numbers, so argument order doesn't
    // matter here.
    list.SetCellText(2, 2, u"http://example.org/some/long/path"_s);
    // Counts the pixel columns of cell (2, 2) that hold at least one pixel of the URL colour,
    // which measures how wide the URL is drawn.
    auto urlColumns = [&] {
        const QImage img = shot();
        const QRect cell = list.GetCellRect(2, 2);
        int columns = 0;
        for (int x = cell.left(); x <= cell.right(); ++x)
            columns += countColor(img, QRect(x, cell.top(), 1, cell.height()), QColor(0, 0, 250)) > 0;
        return columns;
    };
    list.SetURLFull(true);
    const int full = urlColumns();
    // With the full form off the drawn text is narrower, yet still over 20 columns wide, so the
    // URL is still shown.
    list.SetURLFull(false);
    const int shortened = urlColumns();
    EXPECT_GT(shortened, 20);
    EXPECT_LT(shortened, full); // "http://" is not shown
    bool handled = false;
    QStringList clicks;
    QObject receiver;
    QObject::connect(&list, &TAdvListView::OnURLClick, &receiver, [&](int item, const QString& url, bool& h) {
        clicks << u"%1 %2"_s.arg(item).arg(url);
        h = handled;
    });
    const QPoint at = list.GetCellRect(2, 2).center();
    move(at);
    EXPECT_EQ(list.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, QStringList { u"2 http://example.org/some/long/path"_s });
    EXPECT_EQ(launcher.urls, QStringList { u"http://example.org/some/long/path"_s });
    // The callback now sets handled, so the second click must not reach the launcher.
    handled = true;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(launcher.urls.size(), 1);
}

TEST_F(CellList, RowPainterColoursAndCellKinds)
{
    list.SetColor(Qt::white);
    list.SetSelectionColor(QColor(0, 100, 0));
    list.SetSelectionTextColor(Qt::white);
    list.SetRowSelect(true);
    list.SetHideSelection(false);
    // The progress bar's gradient runs from this colour at its left to the next one at its right.
    list.ProgressSettings().SetColorFrom(QColor(200, 0, 0));
    list.ProgressSettings().SetColorTo(QColor(0, 0, 200));
    // SetCellText takes the column first and the row second, so this is row 1, column 0. The
    // checks below read GetCellRect(1, 0), which takes the row first.
    list.SetCellText(0, 1, u"{|50"_s);
    list.SetCellText(2, 2, u"<HI>xxxxxx</HI>"_s);
    // The list itself is the context object. The lambda changes the brush only for item 3, column
    // 1, and column 2 of that row is checked to stay white.
    QObject::connect(&list, &TAdvListView::OnDrawItemProp, &list,
        [](int item, int column, TOwnerDrawState, QBrush& brush, QFont&, const QString&) {
            if (item == 3 && column == 1)
                brush = QBrush(QColor(250, 250, 0));
        });
    QList<int> drawn;
    QObject receiver;
    QObject::connect(&list, &TAdvListView::OnDrawItem, &receiver,
        [&](QPainter* p, int item, const QRect& r, TOwnerDrawState) {
            drawn << item;
            if (item == 3)
                p->fillRect(QRect(r.left(), r.top(), 4, 4), QColor(1, 2, 3)); // painted over everything
        });
    // With RowSelect and HideSelection off, the whole of row 0 is filled in the selection colour.
    // It is checked in column 2, three pixels in from the corner, away from any text.
    list.SelectItem(0);
    const QImage img = shot();
    // The selected row in the selection colour, in every cell with RowSelect.
    const QRect sel = list.GetCellRect(0, 2);
    EXPECT_EQ(img.pixelColor(sel.right() - 3, sel.top() + 3), QColor(0, 100, 0));
    // Progress 50%: ColorFrom on the left, ColorTo on the right, grey frame.
    const QRect prog = list.GetCellRect(1, 0);
    EXPECT_EQ(img.pixelColor(prog.left() + 4, prog.top() + 4), QColor(200, 0, 0));
    EXPECT_EQ(img.pixelColor(prog.right() - 4, prog.top() + 4), QColor(0, 0, 200));
    // One pixel inside the left edge, at mid-height, is the frame's grey.
    EXPECT_EQ(img.pixelColor(prog.left() + 1, prog.center().y()), QColor(0x80, 0x80, 0x80));
    // <HI> in the palette's highlight colour.
    const QColor highlight = list.palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_GT(countColor(img, list.GetCellRect(2, 2), highlight), 30);
    // OnDrawItemProp recolours one cell; OnDrawItem paints last.
    const QRect recoloured = list.GetCellRect(3, 1);
    EXPECT_EQ(img.pixelColor(recoloured.right() - 3, recoloured.top() + 3), QColor(250, 250, 0));
    EXPECT_EQ(img.pixelColor(list.GetCellRect(3, 2).right() - 3, recoloured.top() + 3), QColor(Qt::white));
    // The 4x4 block from OnDrawItem is found over column 0's background at (left + 1, top + 1).
    EXPECT_EQ(img.pixelColor(list.GetCellRect(3, 0).left() + 1, recoloured.top() + 1), QColor(1, 2, 3));
    EXPECT_TRUE(drawn.contains(3));
}

TEST_F(CellList, DisplayOrderImagesCheckBoxesAndIndent)
{
    // Logical column 2 is moved to the front; lastPaint().columns records the painting order by
    // logical index. It is moved back so the later cell rectangles are in the original order.
    list.advHeader()->moveSection(2, 0);
    (void)shot();
    EXPECT_EQ(list.lastPaint().columns, (QList<int> { 2, 0, 1 }));
    list.advHeader()->moveSection(0, 2);

    // A 10x10 red image set as the small image of row 1.
    QPixmap red(10, 10);
    red.fill(Qt::red);
    list.SetSmallImages({ red });
    TListItem item = list.Item(1);
    item.ImageIndex = 0;
    list.SetItem(1, item);
    list.SetVAlignment(TVAlignment::vtaTop);
    QImage img = shot();
    QRect cell = list.GetCellRect(1, 0);
    // With top alignment, the image's top row lies on the cell's top row and starts two pixels in:
    // left + 1 is not red, left + 2 is.
    EXPECT_EQ(img.pixelColor(cell.left() + 2, cell.top()), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(cell.left() + 1, cell.top()), QColor(Qt::red));
    list.SetVAlignment(TVAlignment::vtaBottom);
    img = shot();
    // With bottom alignment, the image's last row lies on the cell's last row, and the top row is
    // no longer red.
    EXPECT_EQ(img.pixelColor(cell.left() + 2, cell.top() + cell.height() - 1), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(cell.left() + 2, cell.top()), QColor(Qt::red));
    // With check boxes the image moves right by 18; the indent moves the text by 16 per step.
    list.SetCheckboxes(true);
    img = shot();
    // Checkboxes shift the image to left + 20, that is 18 for the box plus the 2-pixel margin.
    EXPECT_EQ(img.pixelColor(cell.left() + 20, cell.top() + cell.height() - 1), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(cell.left() + 19, cell.top() + cell.height() - 1), QColor(Qt::red));
    // A green-backed HTML caption and an indent of 2 show where the text starts after the box,
    // image and indent.
    item.Caption = u"<FONT BGCOLOR=\"#00FF00\">xxxx</FONT>"_s;
    item.Indent = 2;
    list.SetItem(1, item);
    img = shot();
    // Finds the first pixel column in the cell that holds any green; -1 means none yet, and the
    // loop stops once one is found. Adding the parts gives 18 + 12 + 32 + 3 = 65 pixels right of
    // the cell's left edge.
    int firstGreen = -1;
    for (int x = cell.left(); x < cell.left() + cell.width() && firstGreen < 0; ++x) {
        if (countColor(img, QRect(x, cell.top(), 1, cell.height()), QColor(0, 255, 0)) > 0)
            firstGreen = x;
    }
    // check box 18, image 10 + 2, indent 32, HTML margin 2 + 1.
    EXPECT_EQ(firstGreen, cell.left() + 18 + 12 + 32 + 3);
}

TEST_F(CellList, DetailLineWithSplitLine)
{
    // A 10-pixel detail area on column 2 with a split line.
    TDetails details;
    details.Visible = true;
    details.Column = 2;
    details.Height = 10;
    details.SplitLine = true;
    list.SetDetailView(details);
    list.SetColor(Qt::white);
    const QImage img = shot();
    const QRect row = list.GetCellRect(1, 0);
    // The rows are 24 pixels tall (from SetUp), so the split line is expected at row.top() + 14.
    const int lineY = row.top() + 24 - 10;
    EXPECT_EQ(img.pixelColor(row.left() + 50, lineY), QColor(Qt::black));
    // The line also shows in column 2, so it crosses the columns rather than staying in the first
    // one.
    EXPECT_EQ(img.pixelColor(list.GetCellRect(1, 2).left() + 100, lineY), QColor(Qt::black));
    // Two pixels above the line is not black, so the line is thin rather than a filled band.
    EXPECT_NE(img.pixelColor(row.left() + 50, lineY - 2), QColor(Qt::black));
}

TEST_F(CellList, OwnerDrawnHeaderCaptionsMayBeHtml)
{
    list.SetHeaderOwnerDraw(true);
    list.SetHeaderHeight(16);
    list.SetColumnCaption(1, u"<FONT BGCOLOR=\"#FF0000\">Caption</FONT>"_s);
    auto redInHeader = [&] {
        // Events are processed before the grab so the header repaints after the caption or markup
        // change. The grab is of the header's own viewport, not the list's.
        QApplication::processEvents();
        const QImage img
            = list.advHeader()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return countColor(img, img.rect(), QColor(Qt::red));
    };
    EXPECT_GT(redInHeader(), 20);
    // The same CellMarkup switch also turns HTML header captions into plain text.
    list.SetCellMarkup(false);
    EXPECT_EQ(redInHeader(), 0);
}

TEST_F(CellList, OwnerDrawnGridLines)
{
    list.SetColor(Qt::white);
    list.SetGridLines(true);
    const QImage img = shot();
    const QRect cell = list.GetCellRect(1, 0);
    // The expected grid colour is the palette's Midlight darkened to 110%, compared as exact RGB.
    const QColor grid = list.palette().color(QPalette::Midlight).darker(110);
    // Grid lines fall on the cell's last pixel column and last pixel row, which are inclusive in
    // QRect; three pixels in from the right stays white.
    EXPECT_EQ(img.pixel(cell.right(), cell.center().y()), grid.rgb());
    EXPECT_EQ(img.pixel(cell.center().x(), cell.bottom()), grid.rgb());
    EXPECT_EQ(img.pixelColor(cell.right() - 3, cell.center().y()), QColor(Qt::white));
}
