#pragma once

#include <functional>

#include <QFlags>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// The parts of the edits with a button (ToolEdit.h) that need no widget: file-name quoting and
// cleaning, the file-name rule, the file dialog's settings and its filter text, and the geometry of
// the drawn ellipsis glyph.
namespace ToolEdit {

// The name as it is when it holds no blank or already starts with a double quote; otherwise the
// name with a double quote added at each end.
QString QuoteFileName(const QString& name);

// Whether a file of exactly this name exists (the real file system by default).
using FileProbe = std::function<bool(const QString& name)>;
bool FileExists(const QString& name);

// The text itself when a file of exactly that name exists; otherwise the first word of the text
// read as a command line (CtlUtils::GetCmdLineWord, which takes a quoted part without its quotes),
// whole, however long.
QString ClearFileName(const QString& text, const FileProbe& exists = FileExists);

// A file name as typed into a file-name edit, for a caller whose text names one file: a name in
// double quotes without them (the edit quotes a name that holds a blank), any other text whole. A
// Linux file name may hold blanks and the file may not exist yet, so the text is never cut at its
// first blank as ClearFileName cuts a command line.
QString typedFileName(const QString& text, const FileProbe& exists = FileExists);

// Whether a name can be held by a file-name edit: not empty, no NUL and no double quote (quoting
// could not carry one). Every other character is legal in a Linux file name.
bool ValidEditFileName(const QString& name);

// The folder part of a path (up to, without, the last "/"; "/" for a file at the root) and the name
// part (after the last "/").
QString FolderPart(const QString& path);
QString NamePart(const QString& path);

// The file dialog's filter text "description|patterns|description|patterns..." (patterns separated
// by ";") as name filters for QFileDialog, one per pair: "description (pattern pattern ...)".
// "*.*" means every file and becomes "*" (on Linux "*.*" would need a dot in the name). When the
// description already ends with a parenthesised list of the same patterns (in any case, separated
// by blanks, commas or semicolons), that list is replaced; otherwise the list is appended. A pair
// without patterns is dropped.
QStringList NameFiltersOf(const QString& filter);

// The kinds of file dialog. The picture kinds are the same dialog on this desktop.
enum class TFileDialogKind {
    dkOpen,
    dkSave,
    dkOpenPicture,
    dkSavePicture,
};
// How the dialog shows its file name: an edit or an editable list with the history.
enum class TFileEditStyle {
    fsEdit,
    fsComboBox,
};

// The file dialog's options. ofReadOnly, ofHideReadOnly (no read-only box on this desktop) and
// ofNoChangeDir (the dialog never changes the working folder) are kept but change nothing.
enum TOpenOption {
    ofReadOnly = 0x1,
    ofOverwritePrompt = 0x2,
    ofHideReadOnly = 0x4,
    ofNoChangeDir = 0x8,
    ofAllowMultiSelect = 0x10,
    ofPathMustExist = 0x20,
    ofFileMustExist = 0x40,
    ofNoDereferenceLinks = 0x80,
    ofForceShowHidden = 0x100,
};
Q_DECLARE_FLAGS(TOpenOptions, TOpenOption)

inline const QString kDefaultFilter = QStringLiteral("All files (*.*)|*.*");
inline const QString kDefaultTitle = QStringLiteral("Browse");

// Everything one file dialog holds between runs: what it is given and what it gives back.
struct TFileDialogSettings {
    TFileDialogKind kind = TFileDialogKind::dkOpen;
    QString defaultExt;
    TFileEditStyle fileEditStyle = TFileEditStyle::fsEdit;
    QString fileName;
    QStringList files;
    QString filter = kDefaultFilter;
    int filterIndex = 1; // 1-based
    QString initialDir;
    QStringList historyList;
    TOpenOptions options = ofHideReadOnly;
    QString title = kDefaultTitle;
    bool operator==(const TFileDialogSettings&) const = default;
};

// The ellipsis glyph of a button of width buttonWidth: a width x 4 monochrome image with three
// 2 x 2 dots.
struct EllipsisGlyph {
    int width = 1;
    int height = 4;
    QList<QRect> dots;
};
EllipsisGlyph EllipsisGeometry(int buttonWidth);

} // namespace ToolEdit

Q_DECLARE_OPERATORS_FOR_FLAGS(ToolEdit::TOpenOptions)
