/*
 * Builds the Remote Access page: the server toggle, port field, report options, login fields, a
 * plain-HTTP warning, and two link buttons showing the server's URLs by host name and by address.
 * Most controls are tied to settings through m_fields. The password uses a custom reader and
 * writer that deal only in a hash, helped by m_passwordStored and m_passwordEdited. The URLs are
 * rebuilt whenever the port text changes and on fill. check tests the port, the refresh spin and
 * the username's characters in every state. It requires a username and password only while both
 * the server and authentication are on.
 */
#include "ui/options/RemoteAccessPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QUrl>
#include <QVBoxLayout>

#include "controls/spin/ExSpin.h"
#include "core/WebPassword.h"
#include "framework/IniFile.h"
#include "framework/Launcher.h"
#include "ui/options/PageControls.h"

using namespace Qt::StringLiterals;
using namespace PageControls;

TRemoteAccessPage::TRemoteAccessPage(Launcher* launcher, QString hostName, QString address, QWidget* parent)
    : TOptionsPage(parent)
    , m_launcher(launcher)
    , m_hostName(std::move(hostName))
    , m_address(std::move(address))
{
    QVBoxLayout* v = content();
    chkEnableWS = checkBox(this, "chkEnableWS", u"&Enable Quorvel Server"_s);
    edWSporttouse = new QLineEdit(this);
    edWSporttouse->setObjectName(u"edWSporttouse"_s);
    // The validator lets through only digits or nothing. Together with the 5-character limit this
    // caps the text at 99999, so the 1..65535 range is checked in check and updateServerUrls.
    edWSporttouse->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), edWSporttouse));
    edWSporttouse->setMaxLength(5);
    edWSporttouse->setMaximumWidth(80);
    chkWSincludeStats = checkBox(this, "chkWSincludeStats", u"&Include Net Stats in report"_s);
    chkMetaRefresh = checkBox(this, "chkMetaRefresh", u"Auto&Refresh report"_s);
    spinMetaRefresh = spin(this, "spinMetaRefresh");
    chkWSneedauth = checkBox(this, "chkWSneedauth", u"&Authentication required"_s);
    edWSusername = new QLineEdit(this);
    edWSusername->setObjectName(u"edWSusername"_s);
    edWSpassword = new QLineEdit(this);
    edWSpassword->setObjectName(u"edWSpassword"_s);
    lblWSwarning = label(this,
        u"The server speaks plain HTTP: the report, the user name and the password travel readable to "
        u"anyone on the network between the browser and this computer. Enable it only on networks you "
        u"trust, and use a password of its own."_s);
    lblWSwarning->setObjectName(u"lblWSwarning"_s);
    lblWSwarning->setWordWrap(true);
    // The links start empty; updateServerUrls gives them their text.
    lblUrlHost = linkButton(this, "lblUrlHost", QString());
    lblUrlAddress = linkButton(this, "lblUrlAddress", QString());
    btnCopyUrlHost = button(this, "btnCopyUrlHost", u"&Copy"_s);
    btnCopyUrlAddress = button(this, "btnCopyUrlAddress", u"C&opy"_s);

    m_fields.box(chkEnableWS, Setting::wsEnabled);
    // The port is stored as a number even though it is edited as text.
    m_fields.number(edWSporttouse, Setting::wsPort);
    m_fields.box(chkWSincludeStats, Setting::wsIncludeStats);
    m_fields.box(chkMetaRefresh, Setting::wsMetaRefresh);
    // A stored 0 reads as it is (the page refreshes every second), but the user types one second at
    // least.
    m_fields.spin(spinMetaRefresh, Setting::wsMetaTime, 1);
    m_fields.box(chkWSneedauth, Setting::wsNeedAuth);
    m_fields.text(edWSusername, Setting::wsUsername);
    // Only the hash is stored: a password typed replaces it, an empty or untouched field keeps it.
    m_fields.custom(
        Setting::wsPasswordHash, { edWSpassword },
        [this](const QString& hash) {
            // A stored hash that is not well formed counts as no password, both for the
            // placeholder and for check.
            m_passwordStored = WebPassword::isWellFormed(hash);
            setupPasswordField(edWSpassword, m_passwordStored);
        },
        [this](QString& hash) {
            // The hash changes only when the user typed in the field and left text there. Typing
            // and then erasing everything keeps the old hash, though check still treats the
            // password as empty.
            if (m_passwordEdited && !edWSpassword->text().isEmpty())
                hash = WebPassword::hash(edWSpassword->text());
        });

    v->addWidget(chkEnableWS);
    auto* port = new QHBoxLayout;
    port->addWidget(label(this, u"&Port to use:"_s, edWSporttouse));
    port->addWidget(edWSporttouse);
    port->addStretch();
    v->addItem(port);
    v->addWidget(chkWSincludeStats);
    v->addWidget(chkMetaRefresh);
    auto* every = spinLine(this, u"Re&fresh every "_s, spinMetaRefresh, u"seconds"_s);
    every->setContentsMargins(20, 0, 0, 0);
    v->addItem(every);
    v->addWidget(chkWSneedauth);
    auto* login = new QGridLayout;
    // The same 20-pixel indent as the refresh line sets the login fields under their check box.
    login->setContentsMargins(20, 0, 0, 0);
    login->addWidget(label(this, u"&Username:"_s, edWSusername), 0, 0);
    login->addWidget(edWSusername, 0, 1);
    login->addWidget(label(this, u"&Password:"_s, edWSpassword), 1, 0);
    login->addWidget(edWSpassword, 1, 1);
    // The stretch in an empty third column keeps the fields at their natural width.
    login->setColumnStretch(2, 1);
    v->addItem(login);
    v->addWidget(lblWSwarning);
    v->addWidget(label(this, u"The URLs to check this computer will be:"_s));
    auto* urls = new QGridLayout;
    urls->addWidget(lblUrlHost, 0, 0);
    urls->addWidget(btnCopyUrlHost, 0, 1);
    urls->addWidget(lblUrlAddress, 1, 0);
    urls->addWidget(btnCopyUrlAddress, 1, 1);
    urls->setColumnStretch(0, 1);
    v->addItem(urls);

    // textChanged fires both for typing and when fill sets the text, so the URLs follow either.
    connect(edWSporttouse, &QLineEdit::textChanged, this, &TRemoteAccessPage::updateServerUrls);
    connect(chkMetaRefresh, &QCheckBox::toggled, spinMetaRefresh, &QWidget::setEnabled);
    connect(chkWSneedauth, &QCheckBox::toggled, edWSusername, &QWidget::setEnabled);
    connect(chkWSneedauth, &QCheckBox::toggled, edWSpassword, &QWidget::setEnabled);
    for (QPushButton* link : { lblUrlHost, lblUrlAddress }) {
        connect(link, &QPushButton::clicked, this, [this, link] {
            // Without a launcher, or while the port gives no URL, a click does nothing.
            if (m_launcher && !link->text().isEmpty())
                m_launcher->openUrl(QUrl(link->text()));
        });
    }
    connect(btnCopyUrlHost, &QPushButton::clicked, this,
        [this] { QApplication::clipboard()->setText(lblUrlHost->text()); });
    connect(btnCopyUrlAddress, &QPushButton::clicked, this,
        [this] { QApplication::clipboard()->setText(lblUrlAddress->text()); });
    // textEdited is sent only for user edits, not for the clear in setupPasswordField, so loading
    // never marks the field as edited.
    connect(edWSpassword, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
}

void TRemoteAccessPage::fill(const SettingsValues& values)
{
    TOptionsPage::fill(values);
    // toggled is not sent when a loaded state equals the current one, so the dependent fields are
    // enabled here directly.
    spinMetaRefresh->setEnabled(chkMetaRefresh->isChecked());
    edWSusername->setEnabled(chkWSneedauth->isChecked());
    edWSpassword->setEnabled(chkWSneedauth->isChecked());
    // Called again in case the port text was unchanged and sent no textChanged.
    updateServerUrls();
}

void TRemoteAccessPage::updateServerUrls()
{
    bool ok = false;
    const int port = edWSporttouse->text().trimmed().toInt(&ok);
    const auto url = [&](const QString& host) {
        // An empty URL disables its copy button and makes its link click do nothing.
        if (!ok || port < 1 || port > 65535 || host.isEmpty())
            return QString();
        QUrl u;
        u.setScheme(u"http"_s);
        u.setHost(host);
        u.setPort(port);
        u.setPath(u"/"_s);
        return u.toString();
    };
    lblUrlHost->setText(url(m_hostName));
    lblUrlAddress->setText(url(m_address));
    btnCopyUrlHost->setEnabled(!lblUrlHost->text().isEmpty());
    btnCopyUrlAddress->setEnabled(!lblUrlAddress->text().isEmpty());
}

std::optional<TOptionsPage::Problem> TRemoteAccessPage::check() const
{
    bool portOk = false;
    const int port = edWSporttouse->text().trimmed().toInt(&portOk);
    if (!portOk || port < 1 || port > 65535)
        return Problem { edWSporttouse, rangeText(fieldName(u"&Port to use:"_s).chopped(1), 1, 65535) };
    if (auto p = outOfRange(spinMetaRefresh, u"Refresh every ... seconds"_s))
        return p;
    // These character rules apply even while authentication is off.
    if (!IniFile::isSafeText(edWSusername->text()) || edWSusername->text().contains(u':'))
        return Problem { edWSusername,
            u"\"Username\" cannot hold a colon, line breaks or other control characters."_s };
    // An empty login is an error only when the server would actually ask for it.
    const bool authNeeded = chkEnableWS->isChecked() && chkWSneedauth->isChecked();
    if (authNeeded && edWSusername->text().isEmpty())
        return Problem { edWSusername,
            u"\"Username\" is empty: enter a user name, or untick \"Authentication required\"."_s };
    // After an edit the field's text decides; untouched, a stored well-formed hash counts as set
    // even though the field is empty.
    const bool passwordSet = m_passwordEdited ? !edWSpassword->text().isEmpty() : m_passwordStored;
    if (authNeeded && !passwordSet)
        return Problem { edWSpassword,
            u"\"Password\" is empty: enter a password, or untick \"Authentication required\"."_s };
    return std::nullopt;
}
