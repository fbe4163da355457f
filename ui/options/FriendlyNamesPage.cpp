/*
 * Builds the Friendly Names page: a list of names with Add, Edit, Delete and Clear buttons, and
 * labels showing the selected entry's IP, hostname and match kind. fillFriendlyNames reloads the
 * entries from the FriendlyNames store each time it runs. Add, edit, delete and clear all end by
 * calling it, so the list, buttons and labels are rebuilt from the store. Each of those four
 * actions returns at once while refreshBusy reports a refresh. Add and edit open TfrmRecog
 * modally; delete and clear call StopRecognizing with the connection rows from the recognize
 * context. With a null store the list stays empty and the actions do nothing.
 */
#include "ui/options/FriendlyNamesPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "framework/MessageBox.h"
#include "names/RecognizedNames.h"
#include "ui/options/PageControls.h"

using namespace Qt::StringLiterals;
using namespace PageControls;

TFriendlyNamesPage::TFriendlyNamesPage(
    FriendlyNames* names, TfrmRecog::Context recognize, std::function<bool()> refreshing, QWidget* parent)
    : TOptionsPage(parent)
    , m_names(names)
    , m_recognize(std::move(recognize))
    , m_refreshing(std::move(refreshing))
{
    QVBoxLayout* v = content();
    fnLv = listView(this, "fnLv", { u"#"_s, u"Friendly Name"_s });
    btnFnAdd = button(this, "btnFnAdd", u"&Add"_s);
    btnFnEdit = button(this, "btnFnEdit", u"&Edit"_s);
    btnFnDelete = button(this, "btnFnDelete", u"&Delete"_s);
    btnFnClear = button(this, "btnFnClear", u"&Clear all"_s);
    lblFnIP = label(this, QString());
    lblFnIP->setObjectName(u"lblFnIP"_s);
    lblFnHost = label(this, QString());
    lblFnHost->setObjectName(u"lblFnHost"_s);
    lblFnMatch = label(this, QString());
    lblFnMatch->setObjectName(u"lblFnMatch"_s);

    v->addItem(listWithButtons(fnLv, { btnFnAdd, btnFnEdit, btnFnDelete, btnFnClear }));
    auto* facts = new QGridLayout;
    lblFnIPCaption = label(this, u"IP:"_s);
    lblFnHostCaption = label(this, u"Hostname:"_s);
    facts->addWidget(lblFnIPCaption, 0, 0);
    facts->addWidget(lblFnIP, 0, 1);
    facts->addWidget(lblFnHostCaption, 1, 0);
    facts->addWidget(lblFnHost, 1, 1);
    facts->addWidget(lblFnMatch, 2, 0, 1, 2);
    facts->setColumnStretch(1, 1);
    v->addItem(facts);

    connect(btnFnAdd, &QPushButton::clicked, this, &TFriendlyNamesPage::addFriendlyName);
    connect(btnFnEdit, &QPushButton::clicked, this, &TFriendlyNamesPage::editFriendlyName);
    connect(btnFnDelete, &QPushButton::clicked, this, &TFriendlyNamesPage::deleteFriendlyName);
    connect(btnFnClear, &QPushButton::clicked, this, &TFriendlyNamesPage::clearFriendlyNames);
    connect(fnLv, &QTreeWidget::itemDoubleClicked, this, &TFriendlyNamesPage::editFriendlyName);
    connect(fnLv, &QTreeWidget::itemSelectionChanged, this, &TFriendlyNamesPage::showFriendlyName);
}

bool TFriendlyNamesPage::refreshBusy() const
{
    // Hands the refresh callback and the window's title to the shared PageControls check.
    return PageControls::refreshBusy(m_refreshing, window()->windowTitle());
}

void TFriendlyNamesPage::fillFriendlyNames()
{
    fnLv->clear();
    if (m_names) {
        const std::vector<::FriendlyNames::Entry>& entries = m_names->reloadEntries();
        for (size_t i = 0; i < entries.size(); ++i)
            new QTreeWidgetItem(fnLv, { QString::number(i), entries[i].name });
    }
    updateFriendlyButtons();
    // showFriendlyName calls updateFriendlyButtons again before filling the labels.
    showFriendlyName();
}

void TFriendlyNamesPage::updateFriendlyButtons()
{
    // A current item can exist without being selected, so both are required before Edit and Delete
    // are enabled.
    const bool selected = fnLv->currentItem() && fnLv->currentItem()->isSelected();
    btnFnEdit->setEnabled(selected);
    btnFnDelete->setEnabled(selected);
    btnFnClear->setEnabled(fnLv->topLevelItemCount() > 0);
}

void TFriendlyNamesPage::showFriendlyName()
{
    updateFriendlyButtons();
    QTreeWidgetItem* item = fnLv->currentItem();
    // The labels are enabled and filled only for a selected item with a store present; otherwise
    // they are disabled and cleared.
    const bool selected = item && item->isSelected() && m_names;
    for (QLabel* l : { lblFnIPCaption, lblFnHostCaption, lblFnIP, lblFnHost, lblFnMatch })
        l->setEnabled(selected);
    if (!selected) {
        for (QLabel* l : { lblFnIP, lblFnHost, lblFnMatch })
            l->clear();
        return;
    }
    const QString name = item->text(1);
    // The entry is looked up by the name in column 1, not by the row number.
    const ::FriendlyNames::Entry entry = m_names->entryFor(name);
    // A missing key reads as "???"; the marker of an empty value is file syntax, shown as nothing.
    const auto shown = [](const QString& v) {
        if (v == ::FriendlyNames::kEmptyMarker)
            return QString();
        return v.isEmpty() ? u"???"_s : v;
    };
    lblFnIP->setText(shown(entry.ip));
    lblFnHost->setText(shown(entry.host));
    lblFnMatch->setText(
        u"Recognize as "_s + name + (entry.partial ? u" on partial match"_s : u" on exact match only"_s));
}

void TFriendlyNamesPage::addFriendlyName()
{
    if (refreshBusy())
        return;
    if (!m_names)
        return;
    TfrmRecog editor(*m_names, m_recognize, window());
    editor.Edit3->setText(u"???"_s);
    editor.optExact->setChecked(true);
    // setChecked does not run the click handler, so it is called here to apply the option as a
    // click would.
    editor.optExactClick();
    editor.Edit1->setFocus();
    // The result of exec is not used: the list is reloaded whether the editor was accepted or not.
    editor.exec();
    fillFriendlyNames();
    // On an empty list the index is -1, topLevelItem returns null and nothing is scrolled.
    if (QTreeWidgetItem* last = fnLv->topLevelItem(fnLv->topLevelItemCount() - 1))
        fnLv->scrollToItem(last);
}

void TFriendlyNamesPage::editFriendlyName()
{
    if (refreshBusy())
        return;
    QTreeWidgetItem* item = fnLv->currentItem();
    if (!m_names || !item || !item->isSelected())
        return;
    const QString name = item->text(1);
    const ::FriendlyNames::Entry entry = m_names->entryFor(name);
    const auto shown = [](const QString& v) { return v == ::FriendlyNames::kEmptyMarker ? QString() : v; };
    TfrmRecog editor(*m_names, m_recognize, window());
    editor.Edit3->setText(name);
    editor.Edit1->setText(shown(entry.host));
    editor.Edit2->setText(shown(entry.ip));
    (entry.partial ? editor.optPartial : editor.optExact)->setChecked(true);
    editor.optExactClick();
    editor.exec();
    fillFriendlyNames();
    if (QTreeWidgetItem* last = fnLv->topLevelItem(fnLv->topLevelItemCount() - 1)) {
        // After an edit the last row is selected, whichever row was edited.
        fnLv->setCurrentItem(last);
        last->setSelected(true);
    }
    fnLv->setFocus();
}

void TFriendlyNamesPage::deleteFriendlyName()
{
    if (refreshBusy())
        return;
    QTreeWidgetItem* item = fnLv->currentItem();
    if (!m_names || !item || !item->isSelected())
        return;
    const std::vector<TConnection*> rows
        = m_recognize.rows ? m_recognize.rows() : std::vector<TConnection*>();
    QString why;
    QString note;
    // A failure shows its reason as an error, and a success shows its note if there is one. In
    // either case the repaint and reload below still run.
    if (!m_names->StopRecognizing(item->text(1), rows, &why, &note))
        MsgBox::show(why, u"Error"_s, MsgBox::kIconError);
    else if (!note.isEmpty())
        MsgBox::show(note, window()->windowTitle(), MsgBox::kIconInformation);
    if (m_recognize.repaintList)
        m_recognize.repaintList();
    fillFriendlyNames();
}

void TFriendlyNamesPage::clearFriendlyNames()
{
    if (refreshBusy())
        return;
    // Returns with no store or when the confirmation is cancelled.
    if (!m_names
        || MsgBox::show(
               u"Delete all friendly names?"_s, u"Confirm"_s, MsgBox::kOkCancel | MsgBox::kIconExclamation)
            != MsgBox::kIdOk)
        return;
    const std::vector<TConnection*> rows
        = m_recognize.rows ? m_recognize.rows() : std::vector<TConnection*>();
    // The names are taken from the list as shown, which is not rebuilt until fillFriendlyNames at
    // the end.
    QStringList names;
    for (int i = 0; i < fnLv->topLevelItemCount(); ++i)
        names << fnLv->topLevelItem(i)->text(1);
    for (const QString& name : names) {
        QString why;
        QString note;
        if (!m_names->StopRecognizing(name, rows, &why, &note)) {
            MsgBox::show(why, u"Error"_s, MsgBox::kIconError);
            // The first failure stops the loop: names before it have already been passed to
            // StopRecognizing and those after it are not tried.
            break;
        }
        if (!note.isEmpty())
            MsgBox::show(note, window()->windowTitle(), MsgBox::kIconInformation);
    }
    if (m_recognize.repaintList)
        m_recognize.repaintList();
    fillFriendlyNames();
}
