#pragma once

#include <memory>

#include <QFrame>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVariant>

#include "toolkit/extended/ToolEditCore.h"
#include "framework/Exceptions.h"

class TCustomComboEdit;
class TExButtonGlyph;

// Single-line edits with a small button at their right end:
// - TCustomComboEdit: the button, its keyboard shortcut (ClickKey), the read-only and direct-input
//   rules and an optional popup;
// - TFileDirEdit: a default glyph, files dropped from the desktop, events around a dialog;
// - TFilenameEdit: the button opens a file dialog; the text holds a file name, quoted when it holds
//   a blank;
// - TEditButton: the button itself.
//
// IMPLEMENTATION NOTES
// The edit is a QLineEdit whose right text margin keeps the text off the button; the button is a
// child placed inside the frame on every resize. The underlying QLineEdit is read-only while
// DirectInput is off or ReadOnly is on, which also stops cut and paste. Enter and Escape are left
// to the dialog (QLineEdit ignores them), so its default and cancel buttons work. File drops are
// the only drops taken: the QLineEdit's own text drops are never accepted.

// The error of the edits: an invalid file name given to FileName.
class EComboEditError final : public Exception {
public:
    using Exception::Exception;
};

// The button of an edit: the speed button's face, frame and glyph states, with an extra edge on
// its left side that joins it to the edit.
class TEditButton final : public QToolButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TEditButton)

public:
    explicit TEditButton(TCustomComboEdit* edit);
    ~TEditButton() override;

    const QImage& Glyph() const;
    void SetGlyph(const QImage& strip);
    int NumGlyphs() const;
    void SetNumGlyphs(int count);
    QSize GlyphSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TCustomComboEdit* m_edit;
    std::unique_ptr<TExButtonGlyph> m_glyph; // the speed buttons' glyph states
    bool m_swallowClick = false;
};

// A popup an edit can drop down: a Qt::Popup window that holds a value. Enter closes it accepting,
// Escape without accepting; a click elsewhere closes it without accepting.
class TComboEditPopup : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TComboEditPopup)

public:
    explicit TComboEditPopup(QWidget* parent = nullptr);

    virtual QVariant GetValue() const = 0;
    virtual void SetValue(const QVariant& value) = 0;

signals:
    // The popup asks its edit to close it.
    void CloseUp(bool accept);
    // The popup was hidden (by its edit or by a click elsewhere).
    void Hidden();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

class TCustomComboEdit : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCustomComboEdit)

public:
    enum TGlyphKind {
        gkCustom,
        gkDefault,
        gkDropDown,
        gkEllipsis,
    };
    Q_ENUM(TGlyphKind)
    enum TPopupAlign {
        epaRight,
        epaLeft,
    };

    static constexpr int kDefaultButtonWidth = 21;
    static constexpr int kInitialHeight = 21;

    explicit TCustomComboEdit(QWidget* parent = nullptr);
    ~TCustomComboEdit() override;

    // The shortcut that works the button (default Alt+Down).
    QKeySequence ClickKey() const { return m_clickKey; }
    void SetClickKey(const QKeySequence& key) { m_clickKey = key; }
    // Whether the user may type into the edit (default on).
    bool DirectInput() const { return m_directInput; }
    void SetDirectInput(bool on);
    // The edit's own read-only flag (default off); the button then works only with AlwaysEnable.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    bool AlwaysEnable() const { return m_alwaysEnable; }
    void SetAlwaysEnable(bool on) { m_alwaysEnable = on; }
    // Whether the text may be changed by the edit (the button, a popup, a drop): ReadOnly is off.
    bool CanModify() const { return !m_readOnly; }
    // Select the whole text when the focus comes by keyboard (default on).
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool on) { m_autoSelect = on; }
    // Kept for the forms that set one; the mask syntax of the forms is not the QLineEdit one, so
    // it is not applied.
    QString EditMask() const { return m_editMask; }
    void SetEditMask(const QString& mask) { m_editMask = mask; }

    TGlyphKind GlyphKind() const { return m_glyphKind; }
    void SetGlyphKind(TGlyphKind kind);
    // The button's glyph strip; setting one makes the kind gkCustom.
    QImage Glyph() const;
    void SetGlyph(const QImage& strip);
    int NumGlyphs() const;
    void SetNumGlyphs(int count);
    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int width);
    QString ButtonHint() const;
    void SetButtonHint(const QString& hint);
    TEditButton* Button() const { return m_button; }

    // The popup (none by default; the edit does not own it).
    TComboEditPopup* Popup() const { return m_popup; }
    void SetPopup(TComboEditPopup* popup);
    bool PopupVisible() const { return m_popupVisible; }
    TPopupAlign PopupAlign() const { return m_popupAlign; }
    void SetPopupAlign(TPopupAlign align) { m_popupAlign = align; }
    // Drops the popup down under (or above) the edit; disableEdit makes the edit read-only meanwhile.
    void ShowPopup(bool disableEdit = false);
    // Closes the popup, taking its value when accept is set.
    void PopupCloseUp(bool accept);

    // The minimum height: the smaller text height of the desktop's and the edit's font, + 5.
    int MinimumEditHeight() const;

    // The button handler: ButtonClick when ReadOnly is off or AlwaysEnable is set.
    void DoClick();

signals:
    void OnButtonClick();

protected:
    // The default glyph of gkDefault; none in the base.
    virtual QImage GetDefaultBitmap() const { return {}; }
    // Raises OnButtonClick, then opens or closes the popup when there is one.
    virtual void ButtonClick();
    // Whether a value the popup gives may be taken (true in the base).
    virtual bool AcceptPopup(const QVariant& value);
    // Takes a value from the popup: a new text marks the edit modified.
    virtual void AcceptValue(const QVariant& value);
    virtual void SetPopupValue(const QVariant& value);
    virtual QVariant GetPopupValue() const;
    // A text change while the popup is open.
    virtual void PopupChange() { }
    // Rebuilds the glyph of the current kind.
    void RecreateGlyph();

    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyReadOnly();
    void layoutButton();
    void updateMinimumHeight();

    TEditButton* m_button = nullptr;
    QPointer<TComboEditPopup> m_popup;
    QKeySequence m_clickKey = QKeySequence(Qt::ALT | Qt::Key_Down);
    QString m_editMask;
    TGlyphKind m_glyphKind = gkCustom;
    TPopupAlign m_popupAlign = epaRight;
    int m_buttonWidth = kDefaultButtonWidth;
    bool m_directInput = true;
    bool m_readOnly = false;
    bool m_alwaysEnable = false;
    bool m_autoSelect = true;
    bool m_popupVisible = false;
};

// Runs a file dialog. The program's own runs Qt's QFileDialog; tests give a scripted one.
class FileDialogRunner {
public:
    virtual ~FileDialogRunner() = default;
    // Shows the dialog over parent with the settings. On accept writes back fileName, files and
    // filterIndex and returns true.
    virtual bool execute(ToolEdit::TFileDialogSettings& dialog, QWidget* parent) = 0;
};

// The runner on Qt's QFileDialog (see FileDialogQt.cpp for how each setting maps).
FileDialogRunner& QtFileDialogRunner();

// An edit with a default glyph, files dropped from the desktop, and events around a dialog.
class TFileDirEdit : public TCustomComboEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFileDirEdit)

public:
    explicit TFileDirEdit(QWidget* parent = nullptr);

    // Files dropped from the desktop are taken (default off). No other drop is ever taken.
    bool AcceptFiles() const { return m_acceptFiles; }
    void SetAcceptFiles(bool on);
    bool MultipleSelection() const { return m_multipleSelection; }

signals:
    // Before the dialog: the handler may change the name given to the dialog, or clear action to
    // stop it. Connect directly: the arguments are written back.
    void OnBeforeDialog(QString& name, bool& action);
    // After the dialog (also after a cancel, with action false): the handler may change the name
    // taken, or clear action to keep the text.
    void OnAfterDialog(QString& name, bool& action);
    void OnDropFiles();

protected:
    QImage GetDefaultBitmap() const override;
    virtual void DoBeforeDialog(QString& name, bool& action) { emit OnBeforeDialog(name, action); }
    virtual void DoAfterDialog(QString& name, bool& action) { emit OnAfterDialog(name, action); }
    // One dropped file (or one chosen in the dialog); nothing in this class.
    virtual void AcceptFileName(const QString& name);
    virtual void ClearFileList() { }
    void setMultipleSelection(bool on) { m_multipleSelection = on; }

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool m_acceptFiles = false;
    bool m_multipleSelection = false;
};

// An edit whose text is a file name and whose button opens a file dialog.
class TFilenameEdit : public TFileDirEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFilenameEdit)

public:
    explicit TFilenameEdit(QWidget* parent = nullptr);

    // The text cleaned by ToolEdit::ClearFileName.
    QString FileName() const;
    // A non-empty name must hold no NUL and be valid once cleaned (ToolEdit::ValidEditFileName), else
    // EComboEditError "Invalid file name - <name>" and the text stays. The text becomes the name,
    // quoted when it holds a blank, and the dialog's file list is emptied.
    void SetFileName(const QString& name);
    // FileName when a file of that name exists, else empty (Linux has one name per file).
    QString LongName() const;
    QString ShortName() const;

    ToolEdit::TFileDialogKind DialogKind() const { return m_dialog.kind; }
    // A new kind keeps every other setting of the dialog.
    void SetDialogKind(ToolEdit::TFileDialogKind kind) { m_dialog.kind = kind; }
    QString DefaultExt() const { return m_dialog.defaultExt; }
    void SetDefaultExt(const QString& ext) { m_dialog.defaultExt = ext; }
    ToolEdit::TFileEditStyle FileEditStyle() const { return m_dialog.fileEditStyle; }
    void SetFileEditStyle(ToolEdit::TFileEditStyle style) { m_dialog.fileEditStyle = style; }
    QString Filter() const { return m_dialog.filter; }
    void SetFilter(const QString& filter) { m_dialog.filter = filter; }
    int FilterIndex() const { return m_dialog.filterIndex; }
    void SetFilterIndex(int index) { m_dialog.filterIndex = index; }
    QString InitialDir() const { return m_dialog.initialDir; }
    void SetInitialDir(const QString& dir) { m_dialog.initialDir = dir; }
    QStringList HistoryList() const { return m_dialog.historyList; }
    void SetHistoryList(const QStringList& list) { m_dialog.historyList = list; }
    ToolEdit::TOpenOptions DialogOptions() const { return m_dialog.options; }
    // Multiple selection follows ofAllowMultiSelect; without it the file list is emptied.
    void SetDialogOptions(ToolEdit::TOpenOptions options);
    QString DialogTitle() const { return m_dialog.title; }
    void SetDialogTitle(const QString& title) { m_dialog.title = title; }
    // The dialog's state: its file name and the files chosen or dropped.
    const ToolEdit::TFileDialogSettings& Dialog() const { return m_dialog; }
    QStringList Files() const { return m_dialog.files; }

    // The dialog runner (default: QtFileDialogRunner()). The edit does not own it.
    void SetDialogRunner(FileDialogRunner* runner) { m_runner = runner; }

protected:
    void ButtonClick() override;
    void AcceptFileName(const QString& name) override;
    void ClearFileList() override { m_dialog.files.clear(); }

private:
    ToolEdit::TFileDialogSettings m_dialog;
    FileDialogRunner* m_runner = nullptr;
};
