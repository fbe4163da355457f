#pragma once

#include <functional>

#include <QImage>
#include <QList>
#include <QMenu>
#include <QPointer>

#include "framework/Colors.h"

class QPainter;
class TExMenuStyle;

// Owner-drawn popup menus: items with an image from an image list (by the item's ImageIndex) or
// a glyph, check marks, a shortcut column, a gradient left margin and four looks.
//
// Items are QActions. What the toolkit keeps per item beyond QAction lives in item data set
// through the static helpers below: the image index, the shortcut text (kept out of
// QAction::shortcut so that QMenu adds no column of its own) and the hint (the status tip).
// Handlers attached with SetItemHandler run after Popup() has returned, as posted commands did.

// The images a menu draws by index: all of one size. The program's image lists implement it.
class TMenuImages {
public:
    virtual ~TMenuImages() = default;
    virtual int Count() const = 0;
    virtual QSize ImageSize() const = 0;
    // The image at index (with alpha), 0 <= index < Count().
    virtual QImage Image(int index) const = 0;
};

// A plain list of images, the first one giving the size.
class TMenuImageVector final : public TMenuImages {
public:
    QList<QImage> images;
    int Count() const override { return int(images.size()); }
    QSize ImageSize() const override { return images.isEmpty() ? QSize() : images.first().size(); }
    QImage Image(int index) const override { return images.value(index); }
};

enum class TExMenuStyleKind {
    msStandard,
    msOwnerDraw,
    msBtnLowered,
    msBtnRaised,
};

enum class TPopupAlignment {
    paLeft,
    paRight,
    paCenter,
};

// The state of an item while it is drawn or measured.
enum TMenuItemState : unsigned {
    odsSelected = 1,
    odsDisabled = 4,
    odsChecked = 8,
    odsDefault = 32,
};
using TMenuItemStates = unsigned;

// A glyph supplied by OnGetItemParams: a bitmap of 1 to 5 glyphs side by side (drawn with its
// transparent colour), or an icon drawn at its own size.
struct TMenuGlyph {
    QImage image;
    TColor transparent = clDefault;
    bool icon = false;
    bool isEmpty() const { return image.isNull(); }
};

class TExPopupMenu final : public QMenu {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TExPopupMenu)

public:
    using GetImageIndexEvent = std::function<void(TExPopupMenu*, QAction*, TMenuItemStates, int& index)>;
    using DrawItemEvent
        = std::function<void(TExPopupMenu*, QAction*, QPainter&, const QRect&, TMenuItemStates)>;
    using DrawMarginEvent = std::function<void(TExPopupMenu*, QPainter&, const QRect&)>;
    using GetItemParamsEvent = std::function<void(TExPopupMenu*, QAction*, TMenuItemStates, QFont&,
        TColor& background, TMenuGlyph& glyph, int& numGlyphs)>;
    using MeasureItemEvent = std::function<void(TExPopupMenu*, QAction*, int& width, int& height)>;

    explicit TExPopupMenu(QWidget* parent = nullptr);
    ~TExPopupMenu() override;

    // Shows the menu at a screen point (aligned by Alignment, mirrored right to left) and returns
    // when it has closed. OnPopup runs first.
    void Popup(int x, int y);

    int Cursor() const { return m_cursor; }
    // A cursor number (ExConst) shown while an item is highlighted; 0 leaves the cursor alone.
    void SetCursor(int cursor) { m_cursor = cursor; }
    int LeftMargin() const { return m_leftMargin; }
    void SetLeftMargin(int margin);
    int MinTextOffset() const { return m_minTextOffset; }
    void SetMinTextOffset(int offset);
    TExMenuStyleKind Style() const { return m_style; }
    void SetStyle(TExMenuStyleKind style);
    bool ShowCheckMarks() const { return m_showCheckMarks; }
    void SetShowCheckMarks(bool on);
    // Not owned; must outlive the menu or be reset first.
    const TMenuImages* Images() const { return m_images; }
    void SetImages(const TMenuImages* images);
    TPopupAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TPopupAlignment alignment) { m_alignment = alignment; }
    // Whether the items are drawn here (Style other than msStandard, or a non-empty image list).
    bool OwnerDraw() const { return m_ownerDraw; }
    void UpdateOwnerDraw();

    // Item data.
    static void SetImageIndex(QAction* action, int index);
    static int ImageIndex(const QAction* action);
    static void SetShortCutText(QAction* action, const QString& text);
    // The shortcut column's text: the one set, else what follows a tab in the caption.
    static QString ShortCutText(const QAction* action);
    // The caption as drawn: the action's text up to a tab.
    static QString Caption(const QAction* action);
    static void SetHint(QAction* action, const QString& hint);
    // Runs handler after the menu has closed (queued), once per choice of the item.
    void SetItemHandler(QAction* action, std::function<void()> handler);

    // The size this menu gives an item (owner drawing on).
    QSize MeasureItem(QAction* action);
    // Draws one item into rect (the item's full rectangle).
    void DrawMenuItem(QPainter& painter, QAction* action, const QRect& rect);
    // The margin strip, the gradient unless OnDrawMargin draws it.
    void DrawMargin(QPainter& painter, const QRect& rect);

    GetImageIndexEvent OnGetImageIndex;
    DrawItemEvent OnDrawItem;
    DrawMarginEvent OnDrawMargin;
    GetItemParamsEvent OnGetItemParams;
    MeasureItemEvent OnMeasureItem;

    // Metrics shared by drawing and measuring.
    static constexpr int kCheckWidth = 13;
    static constexpr int kCheckHeight = 13;
    static int Gap(); // round(0.3 x the check-mark width)
    int DefaultItemHeight() const;
    QFont MenuFont() const;

signals:
    // Raised by Popup before the menu is laid out and shown (a receiver may still fill it).
    void OnPopup(TExPopupMenu* sender);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TExMenuStyle;
    TMenuItemStates stateOf(const QAction* action) const;
    int captionWidth(QAction* action, const QFontMetrics& fm) const;
    int shortcutWidth(QAction* action, const QFontMetrics& fm) const;
    void itemParams(QAction* action, TMenuItemStates state, QFont& font, TColor& background,
        TMenuGlyph& glyph, int& numGlyphs);
    int imageIndexOf(QAction* action, TMenuItemStates state);
    void drawItem(QPainter& painter, QAction* action, QRect rect, TMenuItemStates state);
    void onHovered(QAction* action);

    TExMenuStyle* m_proxy = nullptr;
    const TMenuImages* m_images = nullptr;
    mutable QPointer<QAction> m_current; // the action QMenu is measuring or drawing
    int m_cursor = 0;
    int m_leftMargin = 0;
    int m_minTextOffset = 0;
    TExMenuStyleKind m_style = TExMenuStyleKind::msStandard;
    TPopupAlignment m_alignment = TPopupAlignment::paLeft;
    bool m_showCheckMarks = true;
    bool m_ownerDraw = false;
};

// The process-wide list of live owner-drawn menus (made with the first menu, gone with the last).
namespace TPopupList {
int Count();
const QList<TExPopupMenu*>& Menus();
}

// Pure rules of the menus.
namespace ExMenus {
// Owner drawing is needed for any style but msStandard, or with a non-empty image list.
bool NeedsOwnerDraw(TExMenuStyleKind style, int imageCount);
// The glyph of a 2..5-glyph bitmap: 1 disabled, else 3 checked, else 2 selected, else 0; a number
// beyond the count gives 0.
int GlyphIndex(TMenuItemStates state, int numGlyphs);
// The caption as measured: without "&".
QString StripAmpersand(const QString& caption);
}
