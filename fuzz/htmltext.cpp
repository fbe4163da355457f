// Fuzz target for the HTML-formatted text of list cells: any text, laid out in measure, hit-test
// and place modes for a small image, never reads out of bounds, loops forever or crashes; measuring
// places nothing, and every placed item names a laid-out line; the visible-text routines agree
// with each other. Needs
// the text engine only (no widgets), so the logic-only fuzz build runs it.
#include <cstdint>
#include <cstdlib>

#include <QGuiApplication>
#include <QImage>

#include "toolkit/htmltext/HTMLText.h"
#include "toolkit/htmltext/PictureContainer.h"
#include "toolkit/markup/HTMLMarkup.h"

// fontconfig keeps what it allocates for a font match it has not seen before in caches it never
// frees; the leak check is for our code.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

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
    const THTMLResult measured = LayoutHTMLText(p);
    if (measured.height < 0 || measured.width < 0 || !measured.trace.isEmpty())
        std::abort();
    p.checkOnly = false;
    p.hitTest = true;
    const THTMLResult hit = LayoutHTMLText(p);
    if (hit.anchorHit && hit.anchorNumber < 1)
        std::abort();
    p.hitTest = false;
    const THTMLResult placed = LayoutHTMLText(p);
    for (const THTMLItem& item : placed.trace) {
        if (item.line < 0 || item.line >= std::max(1, placed.lines) || item.anchor < 0)
            std::abort();
        if (item.kind == THTMLItem::Text && (item.mnemonic < -1 || item.mnemonic >= item.text.size()))
            std::abort();
    }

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
