/*
 * Builds a fixed-size information box with a white header panel, a wrapped plain-text message, a
 * "Don't Show This Information Again" check box and an OK button. ShowDontShowAgain makes one on
 * the stack, replaces its header and message, and runs it modally with exec. OK writes the
 * filter-bar flag to the store only when the box is ticked, then closes the box.
 */
#include "ui/unDontShowAgain.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/Settings.h"
#include "framework/widgets/DesignScale.h"
#include "ui/SmallWindowArt.h"

using namespace Qt::StringLiterals;

TfrmDontShowAgain::TfrmDontShowAgain(SettingsStore& store, QWidget* parent)
    : TForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_store(store)
{
    setWindowTitle(u"Information"_s);
    // The design size is put through DesignScale, so the box grows with the display scale; the
    // message's word wrap keeps long text inside the fixed width.
    setFixedSize(DesignScale::scaled(QSize(330, 298)));

    // The header panel: the program's mark and the header line on white.
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    // Without auto-fill the palette's white Window colour is never painted and the panel shows the
    // dialog's own background.
    panel->setAutoFillBackground(true);
    imgIcon = new QLabel(panel);
    imgIcon->setPixmap(SmallWindowArt::radarPixmap(32));
    header = new QLabel(u"How To Use"_s, panel);
    header->setTextFormat(Qt::PlainText);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(imgIcon);
    panelLayout->addWidget(header, 1);

    msg = new QLabel(this);
    msg->setTextFormat(Qt::PlainText);
    msg->setWordWrap(true);
    msg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    chkDontShowAgain = new QCheckBox(u"Don't Show This Information Again"_s, this);
    btnOK = new QPushButton(u"OK"_s, this);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDontShowAgain::btnOKClick);

    // The box has a line of its own, so its text is never cut at the window's fixed width.
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(msg, 1);
    layout->addWidget(chkDontShowAgain);
    layout->addLayout(bottom);
}

void TfrmDontShowAgain::btnOKClick()
{
    // An unticked box writes nothing, so a flag stored earlier is left as it is.
    if (chkDontShowAgain->isChecked())
        m_store.setFlags(QString::fromUtf16(kSection), { { QString::fromUtf16(kFilterBar), true } }, true);
    close();
}

void ShowDontShowAgain(const QString& headerText, const QString& text, SettingsStore& store, QWidget* parent)
{
    // The form lives only for this call: exec blocks until the box is closed, its result is not
    // used, and the form is destroyed on return.
    TfrmDontShowAgain form(store, parent);
    form.header->setText(headerText);
    form.msg->setText(text);
    form.exec();
}
