#pragma once

#include <array>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>

#include "toolkit/extended/ExCtrlsCore.h"
#include "controls/extended/ExMenus.h"

class QAction;
class QMenu;
class QPainter;

// Speed buttons: a push button with a multi-state glyph strip, a caption, flat and 3-D looks,
// groups of mutually exclusive buttons that may all be up, auto-repeat and an attached drop-down
// menu. The press, release, auto-repeat, check state and mnemonic are QAbstractButton's own; the
// button adds its look, the group rules and the menu.
//
// IMPLEMENTATION NOTES
// The state images of every button live in one process-wide TGlyphCache: one TGlyphList per image
// size, whose slots are reused. A button's TExButtonGlyph builds the image of a state the first time
// it is drawn and keeps the slot until its strip, its section count or the palette changes. The
// cache goes with the last glyph object.

// Image list of one image size with reusable slots.
class TGlyphList final {
public:
    explicit TGlyphList(QSize size)
        : m_size(size)
    {
    }
    QSize Size() const { return m_size; }
    // Stores the image in the first free slot (a new one when none is free); returns its index.
    int Add(const QPixmap& image);
    // Frees a slot; the list itself never shrinks.
    void Delete(int index);
    const QPixmap& Image(int index) const { return m_images.at(size_t(index)); }
    int Count() const { return m_count; }
    int Capacity() const { return int(m_images.size()); }

private:
    QSize m_size;
    std::vector<QPixmap> m_images;
    std::vector<bool> m_used;
    int m_count = 0;
};

// The process-wide set of glyph lists, one per image size.
class TGlyphCache final {
public:
    // The cache, made on first use when create is set; nullptr when there is none.
    static TGlyphCache* Instance(bool create);
    // The list of the size, made when there is none yet.
    TGlyphList* GetList(QSize size);
    // Frees the list when none of its slots is used any more.
    void ReturnList(TGlyphList* list);
    bool Empty() const { return m_lists.empty(); }
    int ListCount() const { return int(m_lists.size()); }
    // Frees the cache when it holds no list.
    static void ReleaseIfEmpty();

private:
    std::vector<std::unique_ptr<TGlyphList>> m_lists;
};

// Turns a glyph strip into per-state images and draws glyph, caption and drop-down mark.
class TExButtonGlyph final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TExButtonGlyph)

public:
    explicit TExButtonGlyph(QObject* parent = nullptr);
    ~TExButtonGlyph() override;

    const QImage& Glyph() const { return m_strip; }
    // Copies the strip; the transparent colour becomes its bottom-left pixel, and NumGlyphs follows
    // an exact width / height ratio.
    void SetGlyph(const QImage& strip);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int count);
    TColor TransparentColor() const { return m_transparent; }
    // Replaces the transparent colour taken from the strip (drops the built images).
    void SetTransparentColor(TColor color);
    TAlignment Alignment = TAlignment::taCenter;
    bool WordWrap = false;

    // The size of one section (0 x 0 without a strip).
    QSize GlyphSize() const;
    // The image of a state, built on first use with the palette's face colours.
    QPixmap StateImage(TExButtonState state, const QPalette& palette);
    // Whether the image of a state is built.
    bool HasImage(TExButtonState state) const { return m_indexes[size_t(state)] >= 0; }
    // Drops the built images (their slots go back to the cache).
    void Invalidate();

    // Draws glyph, caption and (when mark) the drop-down mark into client; returns where they went.
    ExCtrls::ButtonLayout Draw(QPainter& painter, const QRect& client, const QString& caption,
        TButtonLayout layout, int margin, int spacing, TExButtonState state, bool mark,
        const QPalette& palette);

signals:
    // Raised when the strip, the section count or the transparent colour changed.
    void OnChange();

private:
    void glyphChanged();
    QImage buildImage(TExButtonState state, const QPalette& palette) const;

    QImage m_strip;
    TColor m_transparent = clFuchsia;
    int m_numGlyphs = 1;
    std::array<int, kButtonStateCount> m_indexes;
    TGlyphList* m_list = nullptr;
};

enum class TExDropDownMenuPos {
    dmpBottom,
    dmpRight,
};

class TExSpeedButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TExSpeedButton)

public:
    static constexpr int kMaxCaption = 255;

    explicit TExSpeedButton(QWidget* parent = nullptr);
    ~TExSpeedButton() override;

    TAlignment Alignment() const { return m_glyph.Alignment; }
    void SetAlignment(TAlignment alignment);
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool on);
    // Auto-repeat while the button is held over it (QAbstractButton::autoRepeat).
    bool AllowTimer() const { return autoRepeat(); }
    void SetAllowTimer(bool on) { setAutoRepeat(on); }
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);
    // Whether a grouped button is down (QAbstractButton::isChecked; only grouped buttons are
    // checkable). Without AllowAllUp a down button cannot be put up.
    bool Down() const { return isChecked(); }
    void SetDown(bool down);
    QMenu* DropDownMenu() const { return m_menu; }
    void SetDropDownMenu(QMenu* menu);
    TExDropDownMenuPos MenuPosition() const { return m_menuPosition; }
    void SetMenuPosition(TExDropDownMenuPos position) { m_menuPosition = position; }
    bool Flat() const { return m_flat; }
    void SetFlat(bool on);
    const QImage& Glyph() const { return m_glyph.Glyph(); }
    void SetGlyph(const QImage& strip);
    bool GrayedInactive() const { return m_grayedInactive; }
    void SetGrayedInactive(bool on);
    // The first repeat's delay and the repeat interval (QAbstractButton's autoRepeatDelay and
    // autoRepeatInterval).
    quint16 InitPause() const { return quint16(autoRepeatDelay()); }
    void SetInitPause(quint16 ms) { setAutoRepeatDelay(ms); }
    quint16 RepeatInterval() const { return quint16(autoRepeatInterval()); }
    void SetRepeatInterval(quint16 ms) { setAutoRepeatInterval(ms); }
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout layout);
    int Margin() const { return m_margin; }
    // Values below -1 are ignored.
    void SetMargin(int margin);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int spacing);
    bool MarkDropDown() const { return m_markDropDown; }
    void SetMarkDropDown(bool on);
    // Given to the dialog (QDialog::done) on a click when not 0.
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result) { m_modalResult = result; }
    int NumGlyphs() const { return m_glyph.NumGlyphs(); }
    void SetNumGlyphs(int count) { m_glyph.SetNumGlyphs(count); }
    TButtonStyle Style() const { return m_style; }
    void SetStyle(TButtonStyle style);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);
    bool WordWrap() const { return m_glyph.WordWrap; }
    void SetWordWrap(bool on);
    // The button's text, at most 255 characters. An "&" marks the mnemonic.
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    // A linked action: its text, enabled state, hint, checked state (grouped buttons) and icon (for an
    // empty glyph) go to the button; a click triggers it.
    QAction* Action() const { return m_action; }
    void SetAction(QAction* action);

    // What a click does after the button's own state changed (every clicked(), also each
    // auto-repeat): the dialog's result, then OnClick, or, with nothing connected to OnClick, the
    // linked action. Subclasses may swallow a click.
    virtual void Click();

    // The paint state: disabled, down (grouped), pressed, or up.
    TExButtonState State() const;
    bool MouseInControl() const { return m_mouseInControl; }
    bool MenuTracking() const { return m_menuTracking; }
    TExButtonGlyph& ButtonGlyph() { return m_glyph; }
    // The point (in button coordinates) where the drop-down menu opens.
    QPoint MenuPoint() const;
    static QPoint MenuPointFor(TExDropDownMenuPos position, TPopupAlignment align, QSize size, bool hasMenu);
    // Re-reads whether the pointer is over the button.
    void UpdateTracking();

    QSize sizeHint() const override { return QSize(25, 25); }

signals:
    void OnClick();
    // A double click on a button that is down.
    void OnDblClick();
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    // Draws glyph, caption and (with drawMark) the drop-down mark into rect.
    virtual void PaintGlyph(QPainter& painter, const QRect& rect, bool drawMark, TExButtonState state);

    bool hitButton(const QPoint& pos) const override;
    void nextCheckState() override;
    void checkStateSet() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void paintFrame(QPainter& painter, QRect& rect, bool pressed);
    bool newLook() const { return m_style != TButtonStyle::bsWin31; }
    void broadcastGroup();
    void groupNotice(TExSpeedButton* sender);
    bool inside(QPoint pos) const;
    void pressWithMenu();
    bool showDropDown();
    void setMouseIn(bool in);
    void syncAction();

    TExButtonGlyph m_glyph;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
    TExDropDownMenuPos m_menuPosition = TExDropDownMenuPos::dmpBottom;
    TButtonLayout m_layout = TButtonLayout::blGlyphTop;
    TButtonStyle m_style = TButtonStyle::bsAutoDetect;
    int m_groupIndex = 0;
    int m_margin = -1;
    int m_spacing = 1;
    int m_modalResult = 0;
    bool m_allowAllUp = false;
    bool m_flat = false;
    bool m_grayedInactive = true;
    bool m_markDropDown = true;
    bool m_transparent = false;
    bool m_mouseInControl = false;
    bool m_dragging = false;
    bool m_menuTracking = false;
};
