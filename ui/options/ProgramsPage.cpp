/*
 * Shows the external program entries read from the programs file and changes them in that file at
 * once, through the editor dialog and the delete and clear helpers. It reloads the whole list
 * after each change, so the list always mirrors the file. These entries bypass m_fields; the owner
 * must call fillPrograms for the list to show anything. Several button sets can act on the one
 * list: addButtons registers each set, and updateProgramButtons enables the edit and delete
 * buttons by selection and the clear buttons by a non-empty list.
 */
#include "ui/options/ProgramsPage.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ProgramsIni.h"
#include "framework/MessageBox.h"
#include "rules/forms/frmAddProg.h"
#include "ui/options/PageControls.h"

using namespace Qt::StringLiterals;
using namespace PageControls;

TProgramsPage::TProgramsPage(QString programsIni, QWidget* parent)
    : TOptionsPage(parent)
    , m_programsIni(std::move(programsIni))
{
    QVBoxLayout* v = content();
    auto* group = new QGroupBox(u"External Programs"_s, this);
    programsLV = listView(group, "programsLV", { u"Name"_s, u"Program or URL"_s });
    btnProgAdd = button(group, "btnProgAdd", u"&Add"_s);
    btnProgEdit = button(group, "btnProgEdit", u"&Edit"_s);
    btnProgDelete = button(group, "btnProgDelete", u"&Delete"_s);
    btnProgClear = button(group, "btnProgClear", u"&Clear all"_s);
    group->setLayout(listWithButtons(programsLV, { btnProgAdd, btnProgEdit, btnProgDelete, btnProgClear }));
    v->addWidget(group);

    // The page's own buttons are registered the same way as another page's set.
    addButtons(btnProgAdd, btnProgEdit, btnProgDelete, btnProgClear);
    connect(programsLV, &QTreeWidget::itemDoubleClicked, this, &TProgramsPage::editProgram);
    connect(programsLV, &QTreeWidget::itemSelectionChanged, this, &TProgramsPage::updateProgramButtons);
}

void TProgramsPage::addButtons(QPushButton* add, QPushButton* edit, QPushButton* remove, QPushButton* clear)
{
    connect(add, &QPushButton::clicked, this, &TProgramsPage::addProgram);
    connect(edit, &QPushButton::clicked, this, &TProgramsPage::editProgram);
    connect(remove, &QPushButton::clicked, this, &TProgramsPage::deleteProgram);
    connect(clear, &QPushButton::clicked, this, &TProgramsPage::clearPrograms);
    m_selectionButtons << edit << remove;
    m_clearButtons << clear;
}

void TProgramsPage::fillPrograms()
{
    // Clearing first makes each reload replace the rows rather than add to them.
    programsLV->clear();
    QList<ProgramEntry> entries;
    QString why;
    const ProgramsLoad load = LoadProgramEntries(m_programsIni, entries, &why);
    // Only these two results are reported; in every case the rows shown are whatever entries
    // holds.
    if (load == ProgramsLoad::Unsafe || load == ProgramsLoad::Unreadable)
        MsgBox::show(u"The programs could not be read: "_s + why, u"Error"_s, MsgBox::kIconError);
    for (const ProgramEntry& e : entries)
        new QTreeWidgetItem(programsLV, { e.caption, e.value.isEmpty() ? u"nothing"_s : e.value });
    programsLV->resizeColumnToContents(0);
    // The reload drops the selection, so this disables the edit and delete buttons until a row is
    // chosen again.
    updateProgramButtons();
}

void TProgramsPage::updateProgramButtons()
{
    // A current item can exist without being selected, so both are required.
    const bool selected = programsLV->currentItem() && programsLV->currentItem()->isSelected();
    const bool any = programsLV->topLevelItemCount() > 0;
    for (QPushButton* b : std::as_const(m_selectionButtons))
        b->setEnabled(selected);
    for (QPushButton* b : std::as_const(m_clearButtons))
        b->setEnabled(any);
}

void TProgramsPage::addProgram()
{
    // The editor writes to the file itself. Its result is not checked; the list is reloaded
    // whether or not anything changed.
    ExecProgramEditor(window(), m_programsIni, u"Add Program"_s);
    fillPrograms();
    // With an empty list the index is -1, topLevelItem returns null, and the scroll is skipped.
    if (QTreeWidgetItem* last = programsLV->topLevelItem(programsLV->topLevelItemCount() - 1))
        programsLV->scrollToItem(last);
}

void TProgramsPage::editProgram()
{
    QTreeWidgetItem* item = programsLV->currentItem();
    if (!item || !item->isSelected())
        return;
    // Undoes the "nothing" shown for an empty value, so the editor starts from the real value.
    const QString value = item->text(1) == u"nothing"_s ? QString() : item->text(1);
    ExecProgramEditor(window(), m_programsIni, u"Edit Program"_s, item->text(0), value);
    fillPrograms();
    programsLV->setFocus();
}

void TProgramsPage::deleteProgram()
{
    QTreeWidgetItem* item = programsLV->currentItem();
    if (!item || !item->isSelected())
        return;
    QString why;
    // Entries are deleted by their name in column 0. On failure the reason is shown, and the list
    // is still reloaded from the file.
    if (!DeleteProgramEntry(m_programsIni, item->text(0), &why))
        MsgBox::show(why, u"Error"_s, MsgBox::kIconError);
    fillPrograms();
    if (QTreeWidgetItem* last = programsLV->topLevelItem(programsLV->topLevelItemCount() - 1))
        programsLV->scrollToItem(last);
}

void TProgramsPage::clearPrograms()
{
    // Any answer but OK leaves the file untouched.
    if (MsgBox::show(
            u"Clear all external programs?"_s, u"Confirm"_s, MsgBox::kOkCancel | MsgBox::kIconExclamation)
        != MsgBox::kIdOk)
        return;
    QString why;
    if (!ClearProgramEntries(m_programsIni, &why))
        MsgBox::show(why, u"Error"_s, MsgBox::kIconError);
    fillPrograms();
}
