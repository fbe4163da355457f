// The file dialog of the file edits on Qt's QFileDialog.
//
// How the settings map:
// - kind: dkOpen and dkOpenPicture open (AcceptOpen), dkSave and dkSavePicture save (AcceptSave);
// - ofAllowMultiSelect: ExistingFiles; ofFileMustExist: ExistingFile; otherwise AnyFile;
// - ofOverwritePrompt: a save asks before replacing a file (otherwise DontConfirmOverwrite);
// - ofNoDereferenceLinks: DontResolveSymlinks; ofForceShowHidden: hidden files listed;
// - the filter text becomes name filters (ToolEdit::NameFiltersOf), FilterIndex picks one (1-based);
// - DefaultExt, InitialDir, HistoryList, the title and the file name go to their QFileDialog
//   counterparts.
#include <QFileDialog>

#include "controls/extended/ToolEdit.h"

using namespace ToolEdit;

namespace {

class QtRunner final : public FileDialogRunner {
public:
    bool execute(TFileDialogSettings& d, QWidget* parent) override
    {
        QFileDialog dialog(parent, d.title, d.initialDir);
        const bool save = d.kind == TFileDialogKind::dkSave || d.kind == TFileDialogKind::dkSavePicture;
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (save)
            dialog.setFileMode(QFileDialog::AnyFile);
        else if (d.options.testFlag(ofAllowMultiSelect))
            dialog.setFileMode(QFileDialog::ExistingFiles);
        else if (d.options.testFlag(ofFileMustExist))
            dialog.setFileMode(QFileDialog::ExistingFile);
        else
            dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !d.options.testFlag(ofOverwritePrompt));
        dialog.setOption(QFileDialog::DontResolveSymlinks, d.options.testFlag(ofNoDereferenceLinks));
        if (d.options.testFlag(ofForceShowHidden))
            dialog.setFilter(dialog.filter() | QDir::Hidden);

        const QStringList filters = NameFiltersOf(d.filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            if (d.filterIndex >= 1 && d.filterIndex <= filters.size())
                dialog.selectNameFilter(filters.at(d.filterIndex - 1));
        }
        if (!d.defaultExt.isEmpty())
            dialog.setDefaultSuffix(d.defaultExt);
        if (!d.historyList.isEmpty())
            dialog.setHistory(d.historyList);
        if (!d.fileName.isEmpty())
            dialog.selectFile(d.fileName);

        if (dialog.exec() != QDialog::Accepted)
            return false;
        d.files = dialog.selectedFiles();
        d.fileName = d.files.value(0);
        const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
        if (chosen >= 0)
            d.filterIndex = int(chosen) + 1;
        return true;
    }
};

} // namespace

FileDialogRunner& QtFileDialogRunner()
{
    static QtRunner runner;
    return runner;
}
