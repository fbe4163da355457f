#pragma once

#include <array>
#include <optional>

#include <QColor>
#include <QImage>
#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QAbstractButton>

#include "controls/toolbars/TBCmn.h"
#include "toolkit/tbarrange/TBCtlsLayout.h"
#include "controls/toolbars/TBImageList.h"
#include "framework/Colors.h"

// The toolbar button: a flat, hot-tracking QAbstractButton drawn by us, with a glyph strip, groups,
// repeat, drop-down menus and dialog keys.
//
// IMPLEMENTATION NOTES
// The state (Up, Disabled, Down, Exclusive, Hot) indexes the glyph strip; TButtonGlyph builds the
// picture of each state once, on QImage (alpha is the mask, else the strip's bottom-left colour),
// and keeps it until the glyph, the palette or the style changes. Hover comes from Qt's enter and
// leave events; one button of the process is hot at a time. Repeat, the mnemonic and the checked
// state of a grouped button are QAbstractButton's own; the group rule (siblings of one parent with
// one GroupIndex, all up only with AllowAllUp) is ours, as no Qt button group can let an exclusive
// group be all up. A drop-down runs its menu modally from the click; a press on
// the button while that menu is open (or in the same turn of the event loop after it closed) is
// dropped when OnDropdown leaves RemoveClicks set, so that closing the menu by pressing the button
// does not drop it again. Every event handler may destroy the button: the code checks a QPointer
// after each one.

enum TButtonState {
    bsUp = 0,
    bsDisabled = 1,
    bsDown = 2,
    bsExclusive = 3,
    bsHot = 4,
};

enum TButtonDisplayMode {
    dmBoth,
    dmGlyphOnly,
    dmTextOnly,
};

enum TAlignment {
    taLeftJustify,
    taRightJustify,
    taCenter,
};

// The images of one button for each state, built on demand from Glyph (a strip of 1 to 5
// pictures) and GlyphMask, or from an image list.
class TButtonGlyph final {
public:
    const QImage& Glyph() const { return m_source; }
    void SetGlyph(const QImage& image); // detects NumGlyphs from the strip's proportions
    const QImage& GlyphMask() const { return m_mask; }
    void SetGlyphMask(const QImage& image); // its white pixels are transparent
    TImageList* Images() const { return m_images; }
    void SetImages(TImageList* images);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    int NumGlyphs() const { return m_numGlyphs; }
    // 1 with an image list, or for 0 or values above 5.
    void SetNumGlyphs(int value);
    bool OldDisabledStyle() const { return m_oldDisabledStyle; }
    void SetOldDisabledStyle(bool value);
    // The strip's bottom-left colour, the key of a glyph without alpha or mask.
    QColor TransparentColor() const { return m_transparentColor; }

    // Size of one picture (zero without a glyph).
    QSize GlyphSize() const;
    // The picture for a state with highlight and shadow colours (Light and Dark roles); a null
    // pixmap when there is nothing to draw. Built once per state until Invalidate.
    const QPixmap& StateImage(TButtonState state, const QColor& highlight, const QColor& shadow);
    // Drops every built picture.
    void Invalidate();
    int BuildCount() const { return m_buildCount; }

private:
    QImage sourceImage(int column) const; // ARGB32 with transparent pixels cleared
    QImage buildDisabled(const QColor& highlight, const QColor& shadow) const;
    void glyphChanged();
    void detectNumGlyphs();
    bool hasList() const { return m_images != nullptr; }

    QImage m_source;
    QImage m_mask;
    bool m_sourceHasAlpha = false;
    QPointer<TImageList> m_images;
    int m_imageIndex = -1;
    int m_numGlyphs = 1;
    bool m_oldDisabledStyle = false;
    QColor m_transparentColor;
    std::array<std::optional<QPixmap>, 5> m_cache;
    QColor m_builtHighlight;
    QColor m_builtShadow;
    int m_buildCount = 0;
};

// The embossed picture of a glyph for a disabled button, one pixel larger each way: every pixel
// that ink marks (a Grayscale8 image, non-zero = ink) is drawn in highlight one pixel down and
// right, then in shadow in place. Everything else is transparent.
QImage EmbossImage(const QImage& ink, const QColor& highlight, const QColor& shadow);

class TToolbarButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TToolbarButton)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)
    Q_PROPERTY(bool Repeating READ Repeating WRITE SetRepeating)
    Q_PROPERTY(int RepeatDelay READ RepeatDelay WRITE SetRepeatDelay)
    Q_PROPERTY(int RepeatInterval READ RepeatInterval WRITE SetRepeatInterval)
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)

public:
    explicit TToolbarButton(QWidget* parent = nullptr);
    ~TToolbarButton() override;

    // The form has been built: builds the picture of the current state at once.
    void Loaded();

    // ---- Properties (defaults as listed) ----
    // The linked action: its icon text (the caption, '&' included), enabled state, tool tip and
    // (checkable) checked state are copied into Caption, Enabled, the hint and Down whenever it
    // changes, its visibility into Visible when that changes, and Down is copied back into it. Every click
    // runs the action: a checkable action's checked state already follows Down, so it is not toggled again.
    QAction* Action() const;
    void SetAction(QAction* action);
    TAlignment Alignment() const { return m_alignment; } // taCenter
    void SetAlignment(TAlignment value);
    bool AllowAllUp() const { return m_allowAllUp; } // false
    void SetAllowAllUp(bool value);
    bool Cancel() const { return m_cancel; } // false: Escape clicks it
    void SetCancel(bool value) { m_cancel = value; }
    // The button's text; '&' marks the mnemonic, which Qt turns into the button's Alt shortcut.
    QString Caption() const { return text(); }
    void SetCaption(const QString& value);
    TColor Color() const { return m_color; } // clBtnFace
    void SetColor(TColor value);
    bool Default() const { return m_default; } // false: Enter clicks it
    void SetDefault(bool value) { m_default = value; }
    TButtonDisplayMode DisplayMode() const { return m_displayMode; } // dmBoth
    void SetDisplayMode(TButtonDisplayMode value);
    // The checked state of a grouped (checkable) button; see the group rule.
    bool Down() const { return isChecked(); } // false
    void SetDown(bool value);
    bool DropdownAlways() const { return m_dropdownAlways; } // false
    void SetDropdownAlways(bool value);
    bool DropdownArrow() const { return m_dropdownArrow; } // true
    void SetDropdownArrow(bool value);
    int DropdownArrowWidth() const { return m_dropdownArrowWidth; } // 9, never below 7
    void SetDropdownArrowWidth(int value);
    bool DropdownCombo() const { return m_dropdownCombo; } // false
    void SetDropdownCombo(bool value);
    QMenu* DropdownMenu() const;
    void SetDropdownMenu(QMenu* menu);
    bool Flat() const { return m_flat; } // true
    void SetFlat(bool value);
    // The caption's colour; invalid (the default) uses the palette's ButtonText.
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor& value);
    const QImage& Glyph() const { return m_glyph.Glyph(); }
    void SetGlyph(const QImage& image);
    const QImage& GlyphMask() const { return m_glyph.GlyphMask(); }
    void SetGlyphMask(const QImage& image);
    // 0, or the group among the siblings of the same parent; a grouped button is checkable.
    int GroupIndex() const { return m_groupIndex; } // 0
    void SetGroupIndex(int value);
    bool HighlightWhenDown() const { return m_highlightWhenDown; } // true
    void SetHighlightWhenDown(bool value);
    int ImageIndex() const { return m_glyph.ImageIndex(); } // -1
    void SetImageIndex(int value);
    TImageList* Images() const { return m_glyph.Images(); }
    void SetImages(TImageList* images);
    TButtonLayout Layout() const { return m_layout; } // blGlyphLeft
    void SetLayout(TButtonLayout value);
    int Margin() const { return m_margin; } // -1; values below -1 are ignored
    void SetMargin(int value);
    int ModalResult() const { return m_modalResult; } // 0; a dialog parent ends with it on a click
    void SetModalResult(int value) { m_modalResult = value; }
    bool NoBorder() const { return m_noBorder; } // false
    void SetNoBorder(bool value);
    int NumGlyphs() const { return m_glyph.NumGlyphs(); } // 1
    void SetNumGlyphs(int value);
    bool OldDisabledStyle() const { return m_glyph.OldDisabledStyle(); } // false
    void SetOldDisabledStyle(bool value);
    bool Opaque() const { return m_opaque; } // true
    void SetOpaque(bool value);
    // Qt's auto-repeat: the press clicks at once, then Qt's repeat clicks after RepeatDelay and
    // every RepeatInterval while the button is held inside; the release does not click.
    bool Repeating() const { return autoRepeat(); } // false
    void SetRepeating(bool value) { setAutoRepeat(value); }
    int RepeatDelay() const { return m_repeatDelay; } // 400 ms
    void SetRepeatDelay(int value);
    int RepeatInterval() const { return autoRepeatInterval(); } // 100 ms
    void SetRepeatInterval(int value) { setAutoRepeatInterval(value); }
    bool ShowBorderWhenInactive() const { return m_showBorderWhenInactive; } // false
    void SetShowBorderWhenInactive(bool value) { m_showBorderWhenInactive = value; }
    int Spacing() const { return m_spacing; } // 4; -1 spreads evenly
    void SetSpacing(int value);
    QString Version() const;
    void SetVersion(const QString&) { }
    bool WordWrap() const { return m_wordWrap; } // false
    void SetWordWrap(bool value);

    // ---- State ----
    // Runs the click: toggles a grouped button, drops the menu or ends a dialog, then clicked()
    // (the button's OnClick) and the linked action.
    void Click();
    TButtonState State() const { return m_state; }
    bool CursorInside() const { return m_cursorInside; }
    bool HasDropdown() const { return m_dropdownAlways || m_dropdownMenu; }
    bool MenuDropping() const { return m_menuDropping; }
    // The button the cursor is over, process-wide, or nullptr.
    static TToolbarButton* HotButton();
    // Where the last layout put the glyph, caption and arrow (button coordinates).
    TButtonLayoutResult CurrentLayout() const;
    // The picture builder (for tests and for the toolbar's measurements).
    TButtonGlyph& ButtonGlyph() { return m_glyph; }

    QSize sizeHint() const override;

signals:
    // A click is Qt's clicked(); these are the button's other events.
    void OnDblClick();
    void OnMouseDown(QMouseEvent* event);
    void OnMouseMove(QMouseEvent* event);
    void OnMouseUp(QMouseEvent* event);
    void OnMouseEnter();
    void OnMouseExit();
    // Before a menu drops: showMenu starts true when there is a menu, removeClicks true; a slot
    // connected directly may change both.
    void OnDropdown(bool& showMenu, bool& removeClicks);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void hotEnter();
    void mouseEntered();
    void mouseLeft();
    void setState(TButtonState state);
    void redraw() { update(); }
    void updateExclusive();
    bool inClickArea(const QPoint& pos) const;
    void dropdown();
    void fireClick();
    void runAction();
    void actionChanged();
    void cancelMode();
    void updateOpaque();
    void watchWindow();
    void drawArrow(QPainter& p, int x, int y, bool disabled) const;
    // The layout inside the border for the current state; client receives that rectangle.
    TButtonLayoutResult layoutNow(QRect* client, QPoint* offset) const;

    TButtonGlyph m_glyph;
    TButtonState m_state = bsUp;
    TAlignment m_alignment = taCenter;
    TButtonDisplayMode m_displayMode = dmBoth;
    TButtonLayout m_layout = blGlyphLeft;
    TColor m_color = clBtnFace;
    QColor m_fontColor;
    QPointer<QMenu> m_dropdownMenu;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QAction> m_action;
    bool m_swallowPress = false;
    int m_groupIndex = 0;
    int m_dropdownArrowWidth = 9;
    int m_margin = -1;
    int m_spacing = 4;
    int m_modalResult = 0;
    int m_repeatDelay = 400;
    bool m_allowAllUp = false;
    bool m_cancel = false;
    bool m_default = false;
    bool m_dropdownAlways = false;
    bool m_dropdownArrow = true;
    bool m_dropdownCombo = false;
    bool m_flat = true;
    bool m_highlightWhenDown = true;
    bool m_noBorder = false;
    bool m_opaque = true;
    bool m_showBorderWhenInactive = false;
    bool m_wordWrap = false;
    bool m_cursorInside = false;
    bool m_leftPressed = false;
    bool m_repeated = false; // Qt's repeat clicked during this press
    bool m_menuDropping = false;
    bool m_clickRunning = false;
    bool m_inMenu = false;
    bool m_removeClicks = false;
    bool m_actionRunning = false;
    bool m_actionVisible = true; // the linked action's visibility last copied
};
