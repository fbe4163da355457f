// Fuzz target for the HTML-formatted text of list cells: any text, laid out in measure, hit-test
// and draw modes on a small image, never reads out of bounds, loops forever or crashes; the
// visible-text routines agree with each other.
// The application and fontconfig's caches live until exit: run libFuzzer with -detect_leaks=0.
#include <cstdint>
#include <cstdlib>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "controls/listview/HTMLText.h"
#include "controls/listview/PictureContainer.h"
#include "controls/listview/markup/HTMLMarkup.h"

namespace {

QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "htmltext_fuzz";
    static char* argv[] = { name, nullptr };
    static QGuiApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    app();
    if (size < 2 || size > 4096)
        return 0;
    const uint8_t flags = data[0];
    const int width = 8 + data[1];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    static TPictureContainer pictures;
    static THTMLPictureCache cache;
    QImage image(width + 4, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    THTMLParams p;
    p.text = text;
    p.rect = QRect(2, 2, width, 36);
    p.font = QFont(QStringLiteral("DejaVu Sans"), 9);
    p.device = &image;
    p.pictures = &pictures;
    p.pictureCache = &cache;
    p.wordWrap = !(flags & 1);
    p.hoverUnderline = flags & 2;
    p.colorLock = flags & 4;
    p.blinkVisible = !(flags & 8);
    p.focusAnchor = (flags >> 4) & 3;
    p.hit = QPoint(width / 2, (flags >> 2) % 30);

    p.checkOnly = true;
    const THTMLResult measured = DrawHTMLText(nullptr, p);
    if (measured.height < 0 || measured.width < 0)
        std::abort();
    p.checkOnly = false;
    p.hitTest = true;
    const THTMLResult hit = DrawHTMLText(nullptr, p);
    if (hit.anchorHit && hit.anchorNumber < 1)
        std::abort();
    p.hitTest = false;
    QPainter painter(&image);
    DrawHTMLText(&painter, p);
    painter.end();

    // Visible positions map into the raw text.
    const QString plain = HTMLMarkup::HTMLTextToPlain(text);
    for (int n = 1; n <= std::min<int>(int(plain.size()), 16); ++n) {
        const int at = HTMLMarkup::VisiblePosition(text, n);
        if (at < 1 || at > text.size() || text.at(at - 1) != plain.at(n - 1))
            std::abort();
    }
    if (HTMLMarkup::VisiblePosition(text, int(plain.size()) + 1) != text.size() + 1)
        std::abort();
    if (!plain.isEmpty()) {
        const QString find = plain.mid(plain.size() / 2, 2);
        const QString marked = HTMLMarkup::MarkVisibleText(text, find, flags & 1, QStringLiteral("hi"));
        if (HTMLMarkup::HTMLTextToPlain(marked) != plain)
            std::abort();
        if (HTMLMarkup::FindVisibleText(text, find, true) < 1)
            std::abort();
    }
    return 0;
}
