/*
 * A modal dialog that gives a connection's host or address a friendly name, or stops recognizing a
 * name. prefill loads the row's current name and that name's stored host and IP entry.
 * Button1Click either stops the name or checks and saves it, then sets the label, applies the
 * names to the rows and repaints through the Context callbacks, each of which may be empty.
 * RecognizeAs runs the dialog on the stack.
 */
#include "names/forms/unRecognize.h"

#include <QButtonGroup>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "framework/MessageBox.h"
#include "names/NameService.h"

using namespace Qt::StringLiterals;

TfrmRecog::TfrmRecog(FriendlyNames& names, Context context, QWidget* parent)
    : TForm(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_names(names)
    , m_context(std::move(context))
{
    setWindowTitle(u"Recognize"_s);
    setModal(true);

    auto* header = new QLabel(u"Recognize an address"_s, this);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);

    lblMatch = new QLabel(u"If a connection has:"_s, this);
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Edit1->setMaxLength(255);
    Edit2->setMaxLength(255);
    auto* grid = new QGridLayout;
    auto* hostLabel = new QLabel(u"&Host name:"_s, this);
    hostLabel->setBuddy(Edit1);
    auto* ipLabel = new QLabel(u"&IP address:"_s, this);
    ipLabel->setBuddy(Edit2);
    grid->addWidget(hostLabel, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(ipLabel, 1, 0);
    grid->addWidget(Edit2, 1, 1);

    lblName = new QLabel(u"Quorvel will recognize it with friendly name:"_s, this);
    Edit3 = new QLineEdit(this);
    Edit3->setMaxLength(FriendlyNames::kMaxNameLength);

    optExact = new QRadioButton(u"Recognize on &exact match only"_s, this);
    optPartial = new QRadioButton(u"Recognize &partial matches"_s, this);
    optStop = new QRadioButton(u"&Stop recognizing this friendly name"_s, this);
    auto* group = new QButtonGroup(this);
    // All three buttons go to optExactClick, which rewrites both labels from whichever button is
    // checked.
    for (QRadioButton* b : { optExact, optPartial, optStop }) {
        group->addButton(b);
        connect(b, &QRadioButton::clicked, this, &TfrmRecog::optExactClick);
    }
    optExact->setChecked(true);

    Button1 = new QPushButton(u"OK"_s, this);
    Button2 = new QPushButton(u"Cancel"_s, this);
    Button1->setDefault(true);
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TfrmRecog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmRecog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(lblMatch);
    layout->addLayout(grid);
    layout->addWidget(lblName);
    layout->addWidget(Edit3);
    layout->addWidget(optExact);
    layout->addWidget(optPartial);
    layout->addWidget(optStop);
    layout->addLayout(buttons);
    // Replaces the placeholder "If a connection has:" with the text for the checked exact match.
    optExactClick();
}

void TfrmRecog::prefill(const TConnection& row)
{
    Edit3->setText(row.Recognized);
    // The stored entry is looked up by the row's recognized label, not by its address.
    const FriendlyNames::Entry entry = m_names.entryFor(row.Recognized);
    // The empty-value marker is file syntax, not a name to show.
    const auto shown = [](const QString& stored, const QString& fallback) {
        // A null stored value means none is stored, so the row's own host or IP is used. The
        // marker shows as an empty field, and any other stored text is shown as it is.
        if (stored.isNull())
            return fallback;
        return stored == FriendlyNames::kEmptyMarker ? QString() : stored;
    };
    Edit1->setText(shown(entry.host, row.ResolvedRemoteHost()));
    Edit2->setText(shown(entry.ip, row.RemoteIP));
    (entry.partial ? optPartial : optExact)->setChecked(true);
    optExactClick();
    Edit3->setFocus();
}

void TfrmRecog::optExactClick()
{
    lblMatch->setText(optExact->isChecked() ? u"If a connection exactly matches either:"_s
                                            : u"If a connection partially matches either:"_s);
    lblName->setText(optStop->isChecked() ? u"Quorvel will no longer recognize it as:"_s
                                          : u"Quorvel will recognize it with friendly name:"_s);
}

void TfrmRecog::Button1Click()
{
    // With no rows callback, the names are applied to an empty list.
    const std::vector<TConnection*> rows = m_context.rows ? m_context.rows() : std::vector<TConnection*>();
    QString error;
    QString note;
    QString label;
    if (optStop->isChecked()) {
        if (!m_names.StopRecognizing(Edit3->text(), rows, &error, &note)) {
            MsgBox::show(error, u"Error"_s, MsgBox::kIconError);
            return;
        }
        // After stopping, the main window's label reads kUnknown.
        label = FriendlyNames::kUnknown;
    } else {
        const auto name = FriendlyNames::checkName(Edit3->text(), &error);
        // A name that checkName rejects skips the save, and its error is shown instead.
        if (!name
            || !m_names.SaveFriendlyName(
                Edit1->text(), Edit2->text(), *name, optPartial->isChecked(), &error, &note)) {
            MsgBox::show(error, u"Error"_s, MsgBox::kIconError);
            return;
        }
        label = *name;
    }
    if (!note.isEmpty())
        MsgBox::show(note, windowTitle(), MsgBox::kIconInformation);
    if (m_context.setRecognizedLabel)
        m_context.setRecognizedLabel(label);
    // Applied before the repaint, so the repainted list shows the new names.
    m_names.ApplyFriendlyNames(rows);
    if (m_context.repaintList)
        m_context.repaintList();
    accept();
}

void RecognizeAs(const TConnection& row, TfrmRecog::Context context, QWidget* parent)
{
    // The dialog lives on the stack; exec blocks until OK accepts it or Cancel closes it.
    TfrmRecog dialog(RecognizedNames(), std::move(context), parent);
    dialog.prefill(row);
    dialog.exec();
}
