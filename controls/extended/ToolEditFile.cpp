// The file edits: the default glyph, dropped files, and the file dialog behind the button.
#include "controls/extended/ToolEdit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "controls/extended/CtlUtils.h"
#include "toolkit/extended/FileUtil.h"

using namespace Qt::StringLiterals;
using namespace ToolEdit;

namespace {

// The local files of a drag, in order; other URLs are left out.
QStringList localFiles(const QMimeData* mime)
{
    // A null mime object or one without URLs gives an empty list, and URLs with an empty local
    // path are skipped, so a drag of only remote URLs yields nothing and the drag handlers refuse
    // it.
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(url.toLocalFile());
    }
    return files;
}

} // namespace

// ---- TFileDirEdit ----

TFileDirEdit::TFileDirEdit(QWidget* parent)
    : TCustomComboEdit(parent)
{
    // Drops stay off until SetAcceptFiles turns them on, so by default no drag events reach the
    // edit at all.
    setAcceptDrops(false);
    // gkDefault makes the button show GetDefaultBitmap's image, which this class overrides.
    SetGlyphKind(gkDefault);
}

// The image is loaded on the first call and shared by every edit; GetDefaultBitmap is reached
// through the gkDefault glyph kind set in the constructor.
QImage TFileDirEdit::GetDefaultBitmap() const
{
    // One image for every edit, loaded once.
    static const QImage bitmap = CtlUtils::LoadBitmapResource(u"FEDITBMP"_s).toImage();
    return bitmap;
}

void TFileDirEdit::SetAcceptFiles(bool on)
{
    m_acceptFiles = on;
    // The widget flag follows m_acceptFiles, so drag events only arrive while files are accepted;
    // the handlers still check the flag.
    setAcceptDrops(on);
}

void TFileDirEdit::AcceptFileName(const QString&) { }

void TFileDirEdit::dragEnterEvent(QDragEnterEvent* event)
{
    // Enter and move apply the same test: at least one local file, else the drag is ignored and no
    // drop is offered.
    if (m_acceptFiles && !localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFileDirEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_acceptFiles && !localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFileDirEdit::dropEvent(QDropEvent* event)
{
    const QStringList files = m_acceptFiles ? localFiles(event->mimeData()) : QStringList();
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The list is emptied first so that TFilenameEdit::AcceptFileName sees it empty and puts the
    // first name it takes into the text.
    ClearFileList();
    for (const QString& file : files) {
        try {
            AcceptFileName(file);
        } catch (const EComboEditError&) {
            continue; // a name the edit cannot hold is left out
        }
        // Without multiple selection only the first name the edit takes is kept: dropping a.txt
        // and b.txt sets a.txt; if a.txt throws, b.txt is tried instead.
        if (!m_multipleSelection)
            break;
    }
    // Raised after any accepted drop, even when every dropped name was rejected.
    emit OnDropFiles();
}

// ---- TFilenameEdit ----

TFilenameEdit::TFilenameEdit(QWidget* parent)
    : TFileDirEdit(parent)
{
}

QString TFilenameEdit::FileName() const
{
    return ClearFileName(text());
}

void TFilenameEdit::SetFileName(const QString& name)
{
    // An empty name is not checked and clears the text; the NUL test runs on the raw name because
    // cleaning could hide it.
    if (!name.isEmpty() && (name.contains(QChar(0)) || !ValidEditFileName(ClearFileName(name))))
        throw EComboEditError(u"Invalid file name - "_s + name);
    setText(QuoteFileName(name));
    ClearFileList();
}

QString TFilenameEdit::LongName() const
{
    return FileUtil::ShortToLongFileName(FileName());
}

QString TFilenameEdit::ShortName() const
{
    return FileUtil::LongToShortFileName(FileName());
}

void TFilenameEdit::SetDialogOptions(TOpenOptions options)
{
    m_dialog.options = options;
    setMultipleSelection(options.testFlag(ofAllowMultiSelect));
    if (!MultipleSelection())
        ClearFileList();
}

void TFilenameEdit::AcceptFileName(const QString& name)
{
    if (!MultipleSelection()) {
        // In single mode each name replaces the text and empties the list.
        SetFileName(name);
        return;
    }
    // In multi mode the first name also becomes the text, later ones only join the list: dropping
    // a, b, c gives text a and files [a, b, c].
    if (m_dialog.files.isEmpty())
        SetFileName(name);
    m_dialog.files.append(name);
}

void TFilenameEdit::ButtonClick()
{
    // The base raises OnButtonClick and opens or closes a popup before the dialog runs.
    TFileDirEdit::ButtonClick();
    QString name = ClearFileName(text());
    bool action = true;
    DoBeforeDialog(name, action);
    if (!action)
        return;
    // A name the dialog cannot take leaves it with its previous file name.
    if (ValidEditFileName(name)) {
        // An existing folder becomes the dialog's start directory; a missing one keeps the
        // previous start directory.
        const QString folder = FolderPart(name);
        if (FileUtil::DirExists(folder))
            m_dialog.initialDir = folder;
        const QString file = NamePart(name);
        // A name whose file part is empty or invalid, such as one ending in a separator, still
        // sets the folder but gives the dialog no file name.
        if (file.isEmpty() || !ValidEditFileName(file))
            name.clear();
        m_dialog.fileName = name;
    }
    FileDialogRunner& runner = m_runner ? *m_runner : QtFileDialogRunner();
    // On cancel the runner returns false and name keeps the text-derived value, which
    // DoAfterDialog then receives with action false.
    action = runner.execute(m_dialog, this);
    if (action)
        name = m_dialog.fileName;
    // The focus returns to the edit only when it can take it.
    if (focusPolicy() != Qt::NoFocus && isEnabled() && isVisible())
        setFocus(Qt::OtherFocusReason);
    DoAfterDialog(name, action);
    if (action) {
        // The text only: the dialog's file list stays.
        setText(QuoteFileName(name));
        // The next dialog starts in the folder of the file just chosen.
        m_dialog.initialDir = FolderPart(m_dialog.fileName);
    }
}
