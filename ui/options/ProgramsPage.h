#pragma once

#include "ui/options/OptionsPage.h"

class QPushButton;
class QTreeWidget;

// The Programs page: the external programs of the Programs menu, edited at once (each change is
// written to programs.ini whatever the dialog's end).
class TProgramsPage final : public TOptionsPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TProgramsPage)

public:
    // programsIni: the file of the programs.
    TProgramsPage(QString programsIni, QWidget* parent);

    // Another set of the four buttons (another page's) that acts on this list.
    void addButtons(QPushButton* add, QPushButton* edit, QPushButton* remove, QPushButton* clear);

    void fillPrograms();
    void deleteProgram();
    void clearPrograms();

    QTreeWidget* programsLV = nullptr;
    QPushButton* btnProgAdd = nullptr;
    QPushButton* btnProgEdit = nullptr;
    QPushButton* btnProgDelete = nullptr;
    QPushButton* btnProgClear = nullptr;

private:
    void addProgram();
    void editProgram();
    void updateProgramButtons();

    QString m_programsIni;
    // The buttons that act on the selected program, and those that clear the list.
    QList<QPushButton*> m_selectionButtons;
    QList<QPushButton*> m_clearButtons;
};
