#include "rules/forms/RulesWindows.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include "rules/forms/frmAlert.h"
#include "rules/forms/frmRecentMessages.h"
#include "rules/unRecentMessages.h"

void PlayRuleSound(const QString& fileName)
{
    // One effect for the program; a new sound replaces the one playing.
    static QPointer<QSoundEffect> effect;
    if (!effect)
        effect = new QSoundEffect(QCoreApplication::instance());
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(fileName));
    effect->play();
}

void CreateRulesWindows(QWidget* mainWindow, RuleActions& actions)
{
    if (!frmAlert)
        frmAlert = new TfrmAlert(actions, mainWindow);
    if (!frmRecentMessages)
        frmRecentMessages = new TfrmRecentMessages(mainWindow);
}

void DestroyRulesWindows()
{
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
    frmAlert->show();
    frmAlert->raise();
    return ActionResult::Done;
}
