/*
 * Builds the Advanced options page: SMTP server, username and password fields, two checkboxes and
 * two update-interval spins, each bound to a setting through m_fields. The password binding passes
 * setupPasswordField only whether a password is stored, and reads typed text back only after the
 * user has edited the field. That edit is tracked by m_passwordEdited, which the textEdited
 * connection sets. check returns the first problem it finds, testing the server, then the
 * username, then the two intervals.
 */
#include "ui/options/AdvancedPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/spin/ExSpin.h"
#include "framework/IniFile.h"
#include "rules/SmtpClient.h"
#include "ui/options/PageControls.h"

using namespace Qt::StringLiterals;
using namespace PageControls;

TAdvancedPage::TAdvancedPage(QWidget* parent)
    : TOptionsPage(parent)
{
    QVBoxLayout* v = content();
    edtEmailServer = new QLineEdit(this);
    edtEmailServer->setObjectName(u"edtEmailServer"_s);
    edtEmailServerUsername = new QLineEdit(this);
    edtEmailServerUsername->setObjectName(u"edtEmailServerUsername"_s);
    edtEmailServerPassword = new QLineEdit(this);
    edtEmailServerPassword->setObjectName(u"edtEmailServerPassword"_s);
    chkFlashStats = checkBox(this, "chkFlashStats", u"&Flash cells in Net Stats window"_s);
    chkShowSplash = checkBox(this, "chkShowSplash", u"Show &splash screen"_s);
    updateStatsSpin = spin(this, "updateStatsSpin", 500);
    // At most five characters can be typed into the Net Stats interval spin.
    updateStatsSpin->setMaxLength(5);
    updateLEDspin = spin(this, "updateLEDspin", 50);

    m_fields.text(edtEmailServer, Setting::smtpServer, true);
    m_fields.text(edtEmailServerUsername, Setting::smtpUsername);
    // A password typed replaces the stored one; an untouched field keeps it.
    m_fields.custom(
        Setting::smtpPassword, { edtEmailServerPassword },
        [this](const QString& password) { setupPasswordField(edtEmailServerPassword, !password.isEmpty()); },
        [this](QString& password) {
            // When the field was never edited, the out value is left untouched, so whatever value
            // the binding passes in is what gets stored.
            if (m_passwordEdited)
                password = edtEmailServerPassword->text();
        });
    m_fields.box(chkFlashStats, Setting::flashStats);
    m_fields.box(chkShowSplash, Setting::showSplash);
    m_fields.spin(updateStatsSpin, Setting::statsUpdateTime);
    m_fields.spin(updateLEDspin, Setting::ledUpdateTime);

    auto* mail = new QGridLayout;
    mail->addWidget(label(this, u"SMTP &email server"_s, edtEmailServer), 0, 0);
    mail->addWidget(edtEmailServer, 0, 1);
    mail->addWidget(
        label(this, u"SMTP email server &username (if required)"_s, edtEmailServerUsername), 1, 0);
    mail->addWidget(edtEmailServerUsername, 1, 1);
    mail->addWidget(
        label(this, u"SMTP email server &password (if required)"_s, edtEmailServerPassword), 2, 0);
    mail->addWidget(edtEmailServerPassword, 2, 1);
    mail->setColumnStretch(1, 1);
    v->addItem(mail);
    v->addWidget(chkFlashStats);
    v->addWidget(chkShowSplash);
    v->addItem(spinLine(this, u"Update &Net Stats every"_s, updateStatsSpin, u"ms"_s));
    v->addItem(spinLine(this, u"Update LE&D lights every"_s, updateLEDspin, u"ms"_s));

    // textEdited fires only on user edits, not on setText, so filling the field from the settings
    // does not count as an edit.
    connect(edtEmailServerPassword, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
}

std::optional<TOptionsPage::Problem> TAdvancedPage::check() const
{
    const QString server = edtEmailServer->text().trimmed();
    // An empty server is accepted. A non-empty one, once trimmed, must parse, and the parser's
    // reason is appended to the message.
    if (!server.isEmpty()) {
        QString why;
        if (!ParseSmtpServer(server, &why))
            return Problem { edtEmailServer, u"\"SMTP email server\" is not a server address: "_s + why };
    }
    // The password gets no check here; only the username is tested for control characters.
    if (!IniFile::isSafeText(edtEmailServerUsername->text()))
        return Problem { edtEmailServerUsername,
            u"\"SMTP email server username\" cannot hold line breaks or other control characters."_s };
    // outOfRange yields a problem or an empty optional, so the first spin out of range wins and
    // the LED spin's result is returned as is.
    if (auto p = outOfRange(updateStatsSpin, u"Update Net Stats every ... ms"_s))
        return p;
    return outOfRange(updateLEDspin, u"Update LED lights every ... ms"_s);
}
