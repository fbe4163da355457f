/*
 * Implements the Banish Address window: a host-name field whose trimmed text goes to BanishHost
 * along with the hosts file given at construction. An empty string back from BanishHost means the
 * name was written: the window then emits banished with the name from CheckBanishHost and closes.
 * Any other string is shown in a red label under the field, which the next edit hides again. The
 * "here" link asks the Launcher to open the hosts file. ShowBanishWindow creates the window on the
 * heap and shows it without blocking.
 */
#include "rules/forms/frmBanish.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "framework/Launcher.h"
#include "rules/unBanish.h"

using namespace Qt::StringLiterals;

TfrmBanish::TfrmBanish(const QString& hostsFile, Launcher& launcher, QWidget* parent)
    : TForm(parent, Qt::Dialog)
    , m_hostsFile(hostsFile)
    , m_launcher(launcher)
{
    setObjectName(u"frmBanish"_s);
    setWindowTitle(u"Banish Address"_s);
    // The window frees itself on close, so the pointer that ShowBanishWindow returns must not be
    // used after closing.
    setFreeOnClose(true);

    lblHeading = new QLabel(u"Banish Address"_s, this);
    QFont heading = lblHeading->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    lblHeading->setFont(heading);
    lblExplain = new QLabel(
        u"Enter the hostname that you do not want your computer to be able to connect to.  When your"
        u" computer tries to look up the IP of the hostname, it will get 0.0.0.0 and will be unable"
        u" to connect."_s,
        this);
    lblExplain->setWordWrap(true);
    lblEdit
        = new QLabel(u"A line will be added to your hosts file. You can manually edit this file by clicking "
                     u"<a href=\"hosts\">here</a>"_s,
            this);
    lblEdit->setObjectName(u"lblEdit"_s);
    lblEdit->setTextFormat(Qt::RichText);
    lblEdit->setWordWrap(true);
    lblEdit->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Every link in the label runs the same handler; the label holds the single link "hosts".
    connect(lblEdit, &QLabel::linkActivated, this, [this] { lblEditClick(); });

    auto* hostLabel = new QLabel(u"Host:"_s, this);
    edHostname = new QLineEdit(this);
    edHostname->setObjectName(u"edHostname"_s);
    hostLabel->setBuddy(edHostname);
    lblError = new QLabel(this);
    lblError->setObjectName(u"lblError"_s);
    lblError->setTextFormat(Qt::PlainText);
    lblError->setWordWrap(true);
    QPalette errorColours = lblError->palette();
    errorColours.setColor(QPalette::WindowText, Qt::darkRed);
    lblError->setPalette(errorColours);
    // Kept hidden until there is an error, so that it takes no space in the layout.
    lblError->hide();

    btnOK = new QPushButton(u"&OK"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    btnCancel = new QPushButton(u"&Cancel"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    // Enter is the field's (it presses OK only with text in it): no button takes it by default.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    // Starts disabled because the field starts empty and textChanged has not fired yet.
    btnOK->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addWidget(lblExplain);
    layout->addWidget(lblEdit);
    auto* hostRow = new QHBoxLayout;
    hostRow->addWidget(hostLabel);
    hostRow->addWidget(edHostname, 1);
    layout->addLayout(hostRow);
    layout->addWidget(lblError);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // Width is fixed at 420 and height taken from the layout, so the wrapped labels wrap at that
    // width.
    resize(420, sizeHint().height());

    connect(edHostname, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Tests the untrimmed text, so a field of spaces enables OK; any edit also hides a stale
        // error.
        btnOK->setEnabled(!text.isEmpty());
        lblError->hide();
    });
    connect(edHostname, &QLineEdit::returnPressed, this, [this] {
        if (btnOK->isEnabled())
            btnOKClick();
    });
    connect(btnOK, &QPushButton::clicked, this, &TfrmBanish::btnOKClick);
    // Cancel closes the window, which also frees it.
    connect(btnCancel, &QPushButton::clicked, this, &TfrmBanish::close);
}

void TfrmBanish::btnOKClick()
{
    const QString host = edHostname->text().trimmed();
    // The host is trimmed before BanishHost sees it; a non-empty result is the text to show, and
    // the window stays open.
    const QString error = BanishHost(m_hostsFile, host);
    if (!error.isEmpty()) {
        lblError->setText(error);
        lblError->show();
        return;
    }
    // Emitted before close, while the window still exists; the name comes from CheckBanishHost for
    // the same trimmed host.
    emit banished(CheckBanishHost(host).name);
    close();
}

void TfrmBanish::lblEditClick()
{
    // Hands a file URL for the hosts file to the launcher; only a false return is reported, in the
    // same error label.
    if (!m_launcher.openUrl(QUrl::fromLocalFile(m_hostsFile))) {
        lblError->setText(u"The hosts file "_s + m_hostsFile + u" could not be opened in an editor."_s);
        lblError->show();
    }
}

TfrmBanish* ShowBanishWindow(
    QWidget* parent, const QString& hostsFile, Launcher& launcher, const QString& host)
{
    // Heap-allocated and non-modal; the caller gets the pointer, but the window frees itself on
    // close.
    auto* window = new TfrmBanish(hostsFile, launcher, parent);
    // setText fires textChanged, which enables OK when host is non-empty.
    window->edHostname->setText(host);
    // The preset host is selected, so typing replaces it.
    window->edHostname->selectAll();
    window->show(); // a dialog shows centred on its parent
    window->edHostname->setFocus();
    return window;
}
