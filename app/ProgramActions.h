#pragma once

// Program's adapter for the rules: the rule actions, each sent to the part that provides it. A
// private part of the program's wiring, made and owned by Program (app/Program.cpp).

#include "app/Program.h"
#include "core/ConnectionTable.h"
#include "core/ProcessNames.h"
#include "core/ProgramState.h"
#include "framework/Clock.h"
#include "names/forms/unLookup.h"
#include "platform/HostsFile.h"
#include "rules/RuleActions.h"
#include "rules/forms/RulesMenus.h"
#include "rules/forms/RulesWindows.h"
#include "rules/forms/frmEditRule.h"
#include "rules/forms/frmSendMail.h"
#include "rules/unBanish.h"
#include "rules/unSendMail.h"
#include "ui/ConnectionListCommands.h"
#include "ui/MainTray.h"
#include "ui/MainViewBar.h"
#include "ui/main/main.h"
#include "ui/unOptions.h"

// The rule actions of this program: each goes to the part that provides it. What no part provides
// yet (the lookup tools and the options dialog) answers NotAvailable.
class Program::Actions final : public RuleActions {
public:
    explicit Actions(Program& program)
        : m_program(program)
    {
    }

    void showStatus(const QString& text) override
    {
        if (m_program.m_window)
            m_program.m_window->SetStatusText(text);
    }

    // The view bar: open while the main window has it; entries go to its queue.
    bool viewBarOpen() override { return m_program.m_viewBar && m_program.m_viewBar->viewBarOpen(); }
    void addViewBarEvent(const QString& entry) override
    {
        if (m_program.m_viewBar)
            m_program.m_viewBar->AddViewBarEvent(entry);
    }
    // The tray: connection events show their balloons for 2500 ms each, queued.
    bool trayIconVisible() override { return m_program.m_tray && m_program.m_tray->trayIconShown(); }
    void showTrayBalloon(const QString& title, const QString& text) override
    {
        m_program.m_tray->ShowTrayBalloon(title, text, 1, 2500);
    }
    void hideTrayBalloon() override
    {
        if (m_program.m_tray)
            m_program.m_tray->hideTrayBalloon();
    }
    void setTrayHint(const QString& hint) override { m_program.m_tray->setTrayHint(hint); }
    void startTrayFlash() override { m_program.m_tray->startTrayFlash(); }
    void stopTrayFlash() override { m_program.m_tray->stopTrayFlash(); }

    KillResult killConnection(const TConnKey& key) override
    {
        int error = 0;
        const bool ok = m_program.m_table->KillConnection(key, &error);
        return { ok, KillFailureText(error) };
    }
    ActionResult killSelectedRow() override
    {
        return m_program.m_listCommands->tb7Click() ? ActionResult::Done : ActionResult::Failed;
    }
    QString processNameOf(const TConnection& row) override { return GetProcessName(row.ProcessID); }

    // A rule's e-mail: its own send window, from the program's sender address. Its end puts the
    // outcome into the alert of the match, which the alert window then shows anew.
    ActionResult sendRuleEmail(const RuleEmail& mail, MailDone done) override
    {
        const QString body = BuildEmailBody(mail, Clock::now(), m_program.statusServerUrl());
        m_program.m_mail->SendEmailAlert(mail.rule.sendEmailTo,
            MailSenderAddress(m_program.m_facts.LocalHostName()), QString::fromUtf16(kRuleEmailSubject), body,
            m_program.smtpSettings(), [done = std::move(done)](bool ok, const QString& reason) {
                if (done)
                    done(ok, reason);
                RefreshShownAlert();
            });
        return ActionResult::Done;
    }
    ActionResult showLookupTools(const QString& address, const QString& hostName) override
    {
        m_program.lookupWindow().ShowLookupTools(address, hostName);
        m_program.lookupOpenedFrom(nullptr);
        return ActionResult::Done;
    }
    ActionResult runLookupTool(int page, const QString& address, QObject* opener) override
    {
        LookupCommand command;
        switch (page) {
        case kLookupTraceroute:
            command = LookupCommand::TraceRoute;
            break;
        case kLookupWhois:
            command = LookupCommand::Arin;
            break;
        case kLookupNetBios:
            command = LookupCommand::NbLookup;
            break;
        default:
            return ActionResult::NotAvailable;
        }
        m_program.lookupWindow().RunCommand(command, address, address, address);
        // Above the window it is opened from (the alert window stays on top of the others).
        m_program.lookupOpenedFrom(qobject_cast<QWidget*>(opener));
        return ActionResult::Done;
    }
    ActionResult playSound(const QString& fileName) override
    {
        return PlayRuleSound(fileName) ? ActionResult::Done : ActionResult::Failed;
    }
    // Banish: a line in the system hosts file.
    ActionResult banishHost(const QString& hostName, QString& why) override
    {
        why = BanishHost(HostsFile::path(), hostName);
        return why.isEmpty() ? ActionResult::Done : ActionResult::Failed;
    }
    ActionResult editRule(TRule& rule, const QString& caption, QObject* opener) override
    {
        // A child of the window it is opened from, so that it opens above it (the alert window
        // stays on top of the main window).
        auto* parent = qobject_cast<QWidget*>(opener);
        return ExecRuleEditor(parent ? parent : m_program.m_window.get(), rule, caption)
            ? ActionResult::Done
            : ActionResult::Failed;
    }
    ActionResult editRules() override
    {
        m_program.ShowOptions(TfrmOptions::RulesPage, false);
        return ActionResult::Done;
    }
    ActionResult showAlertWindow(int position) override { return ShowAlertWindow(position); }
    ActionResult rebuildLogsMenu() override
    {
        if (!m_program.m_logsMenus)
            return ActionResult::NotAvailable;
        m_program.m_logsMenus->BuildLogsMenu();
        return ActionResult::Done;
    }

private:
    Program& m_program;
};
