/*
 * Plays rule sounds and manages the alert and recent-messages windows through the frmAlert and
 * frmRecentMessages pointers. CreateRulesWindows makes each window once, and DestroyRulesWindows
 * deletes both and sets them to null. While the alert window does not exist, ShowAlertWindow
 * reports NotAvailable and RefreshShownAlert does nothing.
 */
#include "rules/forms/RulesWindows.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include "rules/forms/frmAlert.h"
#include "rules/forms/frmRecentMessages.h"
#include "rules/RulesData.h"

bool PlayRuleSound(const QString& fileName)
{
    // A file that is not there, or not a readable file, plays nothing and says so.
    const QFileInfo file(fileName);
    if (!file.isFile() || !file.isReadable())
        return false;
    // One effect for the program; a new sound replaces the one playing.
    static QPointer<QSoundEffect> effect;
    if (!effect) {
        effect = new QSoundEffect(QCoreApplication::instance());
        effect->setObjectName(QStringLiteral("ruleSound"));
    }
    // Stopping before the new source is set cuts off a sound still playing.
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    effect->play();
    return true;
}

void CreateRulesWindows(QWidget* mainWindow, TConnectionList& conns, RulesData& data, RuleActions& actions)
{
    // Each window is made only while its pointer is null, so a second call makes nothing.
    if (!frmAlert)
        frmAlert = new TfrmAlert(data, conns, actions, mainWindow);
    if (!frmRecentMessages)
        frmRecentMessages = new TfrmRecentMessages(data.Recent, mainWindow);
}

void DestroyRulesWindows()
{
    // Setting the pointers to null lets CreateRulesWindows make the windows again, and lets the
    // other functions see that they are gone.
    delete frmAlert;
    frmAlert = nullptr;
    delete frmRecentMessages;
    frmRecentMessages = nullptr;
}

ActionResult ShowAlertWindow(int position)
{
    if (!frmAlert)
        return ActionResult::NotAvailable;
    frmAlert->setPosition(position);
    frmAlert->LeftRight1Click();
    frmAlert->popUp();
    return ActionResult::Done;
}

void RefreshShownAlert()
{
    if (frmAlert)
        frmAlert->refreshShown();
}
