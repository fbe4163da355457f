/*
 * Tests the owner-drawn popup menu: when it owner-draws, which glyph an item state picks, how
 * items are measured and painted, hover hints and cursor, the blocking Popup with its deferred
 * item handler, very long menus and the global popup list. Several tests show the menu and grab
 * it, so pixels are read from a real render. One test changes the application-wide QMenu font and
 * must restore it, because later tests measure with that font.
 */
#include "controls/extended/ExMenus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include "framework/AppHint.h"
#include "framework/widgets/ColorsQt.h"

namespace {

// Packs a toolkit colour into the QRgb form that grabbed pixels are compared against.
QRgb rgbOf(TColor c)
{
    return ColorsQt::toQColor(c).rgb();
}

// Builds `count` images of one size and colour in ARGB32; these serve as the menu's image list,
// and the size sets the image column.
TMenuImageVector solidImages(int count, QSize size, QColor color)
{
    TMenuImageVector list;
    for (int i = 0; i < count; ++i) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        list.images.append(image);
    }
    return list;
}

// The table shows the rule: the standard style owner-draws only when there are images, and the
// other styles owner-draw even with none.
TEST(ExMenus, OwnerDrawDecisions)
{
    const struct {
        TExMenuStyleKind style;
        int images;
        bool owner;
    } cases[] = {
        { TExMenuStyleKind::msStandard, 0, false },
        { TExMenuStyleKind::msStandard, 3, true },
        { TExMenuStyleKind::msOwnerDraw, 0, true },
        { TExMenuStyleKind::msBtnLowered, 0, true },
        { TExMenuStyleKind::msBtnRaised, 5, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExMenus::NeedsOwnerDraw(c.style, c.images), c.owner);

    TExPopupMenu menu;
    EXPECT_FALSE(menu.OwnerDraw());
    TMenuImageVector empty;
    menu.SetImages(&empty);
    EXPECT_FALSE(menu.OwnerDraw()); // an empty list is not enough
    TMenuImageVector some = solidImages(1, QSize(16, 16), Qt::red);
    menu.SetImages(&some);
    EXPECT_TRUE(menu.OwnerDraw());
    // With the images cleared, the owner-draw style alone makes OwnerDraw true.
    menu.SetImages(nullptr);
    menu.SetStyle(TExMenuStyleKind::msOwnerDraw);
    EXPECT_TRUE(menu.OwnerDraw());
}

// Disabled picks glyph 1 even when also checked, checked picks 3, selected picks 2, and any other
// state picks 0. An index at or past the count falls back to 0: checked with 3 glyphs gives 3,
// which is not below 3, so 0; disabled with 2 glyphs gives 1, which fits.
TEST(ExMenus, GlyphChoice)
{
    const struct {
        TMenuItemStates state;
        int glyphs;
        int index;
    } cases[] = {
        { 0, 4, 0 },
        { odsDisabled, 4, 1 },
        { odsDisabled | odsChecked, 4, 1 },
        { odsChecked, 4, 3 },
        { odsChecked | odsSelected, 4, 3 },
        { odsSelected, 4, 2 },
        { odsChecked, 3, 0 }, // beyond the count: 0
        { odsSelected, 2, 0 },
        { odsDisabled, 2, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExMenus::GlyphIndex(c.state, c.glyphs), c.index) << c.state << "/" << c.glyphs;
    // Both the mnemonic "&" and the escaped "&&" are removed, so "Open " and " close" meet with
    // two spaces between them.
    EXPECT_EQ(ExMenus::StripAmpersand(QStringLiteral("&Open && close")), QStringLiteral("Open  close"));
}

TEST(ExMenus, ItemHeights)
{
    TExPopupMenu menu;
    menu.SetStyle(TExMenuStyleKind::msOwnerDraw);
    QAction* plain = menu.addAction(QStringLiteral("Plain"));
    QAction* separator = menu.addSeparator();
    const QFontMetrics fm(menu.MenuFont());
    // A plain item is as tall as the default item height or the font, whichever is larger.
    EXPECT_EQ(menu.MeasureItem(plain).height(), std::max(menu.DefaultItemHeight(), fm.height()));
    // A separator is half the font height, but never under 9 pixels.
    EXPECT_EQ(menu.MeasureItem(separator).height(), std::max(fm.height() / 2, 9));

    QFont small = QApplication::font("QMenu");
    small.setPixelSize(8);
    // An 8-pixel font halves to 4, so the 9-pixel floor applies. This is a global setting, and the
    // next line must restore it for the later measurements.
    QApplication::setFont(small, "QMenu");
    EXPECT_EQ(menu.MeasureItem(separator).height(), 9);
    QApplication::setFont(QApplication::font(), "QMenu");

    TMenuImageVector images = solidImages(2, QSize(16, 40), Qt::red);
    menu.SetImages(&images);
    TExPopupMenu::SetImageIndex(plain, 1);
    const QSize withImage = menu.MeasureItem(plain);
    // The 40-pixel-tall image sets the row height, plus at least 4 pixels.
    EXPECT_GE(withImage.height(), 44);
    TExPopupMenu::SetImageIndex(plain, -1);
    const QSize noImage = menu.MeasureItem(plain);
    EXPECT_EQ(noImage.width(), withImage.width()); // the column is kept
    EXPECT_LT(noImage.height(), 44);
    // Index 7 is past the two images and measures exactly like "no image".
    TExPopupMenu::SetImageIndex(plain, 7);
    EXPECT_EQ(menu.MeasureItem(plain), noImage);

    // A margin widens every item by its width + 1.
    menu.SetLeftMargin(20);
    EXPECT_EQ(menu.MeasureItem(plain).width(), noImage.width() + 20);
}

// An item with shortcut text grows when a longer caption is added beside it, because the caption
// and shortcut columns are shared. An item without shortcut text keeps its own width.
TEST(ExMenus, WidthsFollowTheWidestSibling)
{
    TExPopupMenu menu;
    menu.SetStyle(TExMenuStyleKind::msOwnerDraw);
    QAction* withKey = menu.addAction(QStringLiteral("&Copy"));
    TExPopupMenu::SetShortCutText(withKey, QStringLiteral("Ctrl+C"));
    QAction* noKey = menu.addAction(QStringLiteral("Go"));
    const int before = menu.MeasureItem(withKey).width();
    const int noKeyBefore = menu.MeasureItem(noKey).width();
    menu.addAction(QStringLiteral("A much longer caption than the others"));
    EXPECT_GT(menu.MeasureItem(withKey).width(), before);
    EXPECT_EQ(menu.MeasureItem(noKey).width(), noKeyBefore); // no shortcut: its own caption only
    const int widthNow = menu.MeasureItem(withKey).width();
    QAction* other = menu.addAction(QStringLiteral("Paste"));
    TExPopupMenu::SetShortCutText(other, QStringLiteral("Ctrl+Shift+Insert"));
    EXPECT_GT(menu.MeasureItem(withKey).width(), widthNow); // the widest shortcut counts
    // SetShortCutText only stores display text, so the action gets no real key sequence.
    EXPECT_TRUE(withKey->shortcut().isEmpty());
}

TEST(ExMenus, EventsSeeTheItemState)
{
    TExPopupMenu menu;
    TMenuImageVector images = solidImages(3, QSize(16, 16), Qt::red);
    menu.SetImages(&images);
    QAction* a = menu.addAction(QStringLiteral("Checked"));
    a->setCheckable(true);
    a->setChecked(true);
    a->setEnabled(false);
    QList<TMenuItemStates> imageStates, paramStates;
    // The handler gets the item state and overrides the image index through the reference. Here it
    // forces index 2.
    menu.OnGetImageIndex = [&](TExPopupMenu*, QAction* action, TMenuItemStates state, int& index) {
        EXPECT_EQ(action, a);
        imageStates << state;
        index = 2;
    };
    menu.OnGetItemParams = [&](TExPopupMenu*, QAction*, TMenuItemStates state, QFont&, TColor&, TMenuGlyph&,
                               int&) { paramStates << state; };
    // Measuring alone is enough to fire both the image-index and item-parameter events.
    menu.MeasureItem(a);
    ASSERT_FALSE(imageStates.isEmpty());
    // The state carries both flags, checked and disabled. It has no selected flag because the item
    // is not active.
    EXPECT_EQ(imageStates.last(), TMenuItemStates(odsChecked | odsDisabled));
    EXPECT_EQ(paramStates.last(), TMenuItemStates(odsChecked | odsDisabled));

    // OnDrawItem replaces the drawing.
    menu.OnDrawItem = [](TExPopupMenu*, QAction*, QPainter& p, const QRect& r, TMenuItemStates) {
        p.fillRect(r, QColor(1, 2, 3));
    };
    QImage canvas(200, 30, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        // The whole canvas is passed as the item rectangle, so the fill shows where the handler's
        // rectangle begins.
        menu.DrawMenuItem(p, a, canvas.rect());
    }
    EXPECT_EQ(canvas.pixel(100, 15), qRgb(1, 2, 3));
    EXPECT_EQ(canvas.pixel(0, 15), qRgb(255, 255, 255)); // left of the item's left edge + 1
}

TEST(ExMenus, SelectedBackgroundAndDisabledSilhouette)
{
    TExPopupMenu menu;
    menu.SetShowCheckMarks(false); // as the program's menus have it
    TMenuImageVector images = solidImages(1, QSize(16, 16), Qt::red);
    menu.SetImages(&images);
    QAction* first = menu.addAction(QStringLiteral("First"));
    QAction* off = menu.addAction(QStringLiteral("Off"));
    TExPopupMenu::SetImageIndex(first, 0);
    TExPopupMenu::SetImageIndex(off, 0);
    off->setEnabled(false);
    // The menu has to be shown before setActiveAction and grab give a highlighted render.
    menu.popup(QPoint(10, 10));
    menu.setActiveAction(first);
    const QImage shot = menu.grab().toImage();
    const QRect r1 = menu.actionGeometry(first);
    const QRect r2 = menu.actionGeometry(off);
    // The pixel 3 in from the right edge lies clear of the image and text. Only the active item
    // has the highlight colour there.
    EXPECT_EQ(shot.pixel(r1.right() - 3, r1.center().y()), rgbOf(clHighlight));
    EXPECT_NE(shot.pixel(r2.right() - 3, r2.center().y()), rgbOf(clHighlight));
    // The image column of the disabled item: a silhouette in the shadow colour, not red.
    const int gap = TExPopupMenu::Gap();
    // Sampled 9 pixels into the 16-pixel image, past the 1-pixel edge and the gap. With a gap of
    // 4, that is column left + 14.
    const QPoint imagePixel(r2.left() + 1 + gap + 9, r2.center().y());
    EXPECT_EQ(shot.pixel(imagePixel), rgbOf(clBtnShadow));
    const QPoint enabledPixel(r1.left() + 1 + gap + 9, r1.center().y());
    // The enabled item draws its red image as it is.
    EXPECT_EQ(shot.pixel(enabledPixel), qRgb(255, 0, 0));
    menu.close();
}

TEST(ExMenus, MarginGradient)
{
    TExPopupMenu menu;
    menu.SetStyle(TExMenuStyleKind::msOwnerDraw);
    menu.SetLeftMargin(24);
    for (int i = 0; i < 6; ++i)
        menu.addAction(QStringLiteral("Item %1").arg(i));
    menu.popup(QPoint(0, 0));
    const QImage shot = menu.grab().toImage();
    const QRect top = menu.actionGeometry(menu.actions().first());
    const QRect bottom = menu.actionGeometry(menu.actions().last());
    // The margin's gradient runs from pure blue at the top of the first item to (0, 0, 0x3F) on
    // the last item's bottom row.
    EXPECT_EQ(shot.pixel(top.left() + 2, top.top()), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(top.left() + 2, bottom.bottom()), qRgb(0, 0, 0x3F));
    // The margin's last two columns form a bevel: shadow, then highlight at its right edge.
    EXPECT_EQ(shot.pixel(top.left() + 24 - 2, top.center().y()), rgbOf(clBtnShadow));
    EXPECT_EQ(shot.pixel(top.left() + 24 - 1, top.center().y()), rgbOf(clBtnHighlight));
    menu.close();
}

TEST(ExMenus, HoverSetsAndClearsTheHintAndCursorZeroLeavesTheCursor)
{
    TExPopupMenu menu;
    QAction* a = menu.addAction(QStringLiteral("Refresh"));
    TExPopupMenu::SetHint(a, QStringLiteral("Refresh the list"));
    menu.popup(QPoint(0, 0));
    // Emitting hovered stands in for moving the mouse over the item.
    emit menu.hovered(a);
    EXPECT_EQ(AppHint::instance()->hint(), QStringLiteral("Refresh the list"));
    // With no cursor set, hovering does not take over the window cursor.
    EXPECT_FALSE(menu.testAttribute(Qt::WA_SetCursor));
    menu.close();
    // Closing the menu clears the hint it set.
    EXPECT_EQ(AppHint::instance()->hint(), QString());

    // A nonzero cursor is applied on hover, as the shape check below shows.
    menu.SetCursor(14000);
    menu.popup(QPoint(0, 0));
    emit menu.hovered(a);
    EXPECT_EQ(menu.cursor().shape(), Qt::PointingHandCursor);
    menu.close();
    EXPECT_EQ(menu.cursor().shape(), Qt::ArrowCursor); // a window's cursor falls back to the arrow
}

TEST(ExMenus, PopupReturnsAfterCloseAndTheHandlerRunsOnceAfterIt)
{
    TExPopupMenu menu;
    menu.SetStyle(TExMenuStyleKind::msOwnerDraw);
    menu.addAction(QStringLiteral("Other"));
    QAction* target = menu.addAction(QStringLiteral("Target"));
    int runs = 0;
    bool popped = false;
    menu.SetItemHandler(target, [&] { ++runs; });
    QObject::connect(&menu, &TExPopupMenu::OnPopup, &menu, [&](TExPopupMenu*) { popped = true; });
    // The single shot runs inside Popup's own event loop: it activates the target and presses
    // Return, which closes the menu.
    QTimer::singleShot(0, &menu, [&] {
        menu.setActiveAction(target);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&menu, &press);
    });
    // Popup blocks until the menu closes, so the checks below run after the selection.
    menu.Popup(100, 100);
    EXPECT_TRUE(popped);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(runs, 0); // posted: it runs after Popup has returned
    // The posted handler call is delivered here. The second processEvents pass shows that it does
    // not repeat.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST(ExMenus, HundredsOfItemsStillOpen)
{
    // 400 items, each with an image, must still open, and the menu must fit within the screen's
    // available height.
    TExPopupMenu menu;
    TMenuImageVector images = solidImages(1, QSize(16, 16), Qt::green);
    menu.SetImages(&images);
    for (int i = 0; i < 400; ++i)
        TExPopupMenu::SetImageIndex(menu.addAction(QStringLiteral("log %1").arg(i)), 0);
    menu.popup(QPoint(0, 0));
    EXPECT_TRUE(menu.isVisible());
    EXPECT_LE(menu.height(), menu.screen()->availableGeometry().height());
    menu.close();
}

TEST(ExMenus, PopupListFollowsTheMenus)
{
    // Counted relative to the starting total, since menus from elsewhere may be registered. Each
    // TExPopupMenu is added on construction and removed when destroyed.
    const int before = TPopupList::Count();
    {
        TExPopupMenu a, b;
        EXPECT_EQ(TPopupList::Count(), before + 2);
        EXPECT_TRUE(TPopupList::Menus().contains(&a));
    }
    EXPECT_EQ(TPopupList::Count(), before);
}

} // namespace
