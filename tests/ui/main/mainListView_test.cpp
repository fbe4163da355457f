// The connection list of the main window in the program's own wiring: the rule icons as the rows'
// state images.
#include <QImage>
#include <QPainter>
#include <QTest>

#include "tests/ui/MainWindowFixture.h"
#include "tests/ui/MainWindowParts.h"
#include "ui/MainImages.h"

using namespace Qt::StringLiterals;
using MainWindowParts::listView;
using namespace MainWindowFixture;

namespace {

class MainListViewTest : public MainWindowTest {
protected:
    // The 16 x 16 place of row's state image in the grabbed viewport, and the colour beside it.
    static QRect imageRect(const TAdvListView& lv, int row)
    {
        const QRect cell = lv.GetCellRect(row, 0);
        return QRect(cell.left() + 2, cell.top() + (cell.height() - 16) / 2, 16, 16);
    }
    // Whether the shot shows image over the background colour at rect.
    static bool shows(const QImage& shot, const QRect& rect, const QImage& image)
    {
        const QColor background = shot.pixelColor(rect.left() - 1, rect.center().y());
        QImage expected(16, 16, QImage::Format_ARGB32_Premultiplied);
        expected.fill(background);
        if (!image.isNull()) {
            QPainter p(&expected);
            p.drawImage(0, 0, image);
        }
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QColor a = shot.pixelColor(rect.left() + x, rect.top() + y);
                const QColor b = expected.pixelColor(x, y);
                if (std::abs(a.red() - b.red()) > 2 || std::abs(a.green() - b.green()) > 2
                    || std::abs(a.blue() - b.blue()) > 2)
                    return false;
            }
        }
        return true;
    }
};

} // namespace

// Regression: the list had no state images, so a connection that met a rule, was closed by one or
// failed to close looked like any other.
TEST_F(MainListViewTest, RowsShowTheirRuleIconAsStateImage)
{
    showRows({ row(1, 443), row(2, 80), row(3, 22), row(4, 25) }, -1);
    window->resize(900, 700); // the four rows in view above the info panel
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const int icons[] = { 10, 0, 1, -1 };
    for (int r = 0; r < 4; ++r)
        ConnectionList()[window->listPane().entryOfRow(r)]->RuleIcon = icons[r];
    listView(window)->Repaint();
    const QImage shot = listView(window)->viewport()->grab().toImage();
    const TMenuImageVector& list = MainImages::ImageList2();
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(icons[r]);
        const QImage image = icons[r] >= 0 ? list.Image(icons[r]) : QImage();
        EXPECT_TRUE(shows(shot, imageRect(*listView(window), r), image));
    }
    // The three rule icons are three different pictures.
    EXPECT_NE(list.Image(10), list.Image(0));
    EXPECT_NE(list.Image(0), list.Image(1));
}
