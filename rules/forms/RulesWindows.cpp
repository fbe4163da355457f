#include "rules/forms/RulesWindows.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include "rules/RuleTargets.h"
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

void InstallRulesWindows(QWidget* mainWindow)
{
    if (!frmAlert)
        frmAlert = new TfrmAlert(mainWindow);
    if (!frmRecentMessages)
        frmRecentMessages = new TfrmRecentMessages(mainWindow);
    RuleTargets::ShowAlertWindow = [](int position) {
        if (!frmAlert)
            return;
        frmAlert->setPosition(position);
        frmAlert->LeftRight1Click();
        frmAlert->show();
        frmAlert->raise();
    };
    RuleTargets::PlaySound = [](const QString& fileName) { PlayRuleSound(fileName); };
    InstallRulesHooks();
}
