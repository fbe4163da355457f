#pragma once

#include <functional>
#include <utility>

#include <QString>

class QObject;

#include "core/Connection.h"
#include "core/StatusLine.h"
#include "rules/unAlerts.h"

struct TRule;

// How an action of the rules came out. NotAvailable: no part of the program provides it (yet);
// the caller then tells the user so, and never reports the action as done.
enum class ActionResult {
    Done,
    Failed,
    NotAvailable,
};

// How a close asked of the connection table came out: ok, else why it failed (for the user).
struct KillResult {
    KillResult(bool closed, QString reason = {}) // NOLINT: a plain bool is a result without a reason
        : ok(closed)
        , why(std::move(reason))
    {
    }
    explicit operator bool() const { return ok; }
    bool ok = false;
    QString why;
};

// The end of an e-mail's send: whether the server accepted the message, and why not.
using MailDone = std::function<void(bool ok, const QString& reason)>;

// A rule's match as its e-mail tells it: the rule and its number, the row and its position in the
// connection list, and what was done for the row (the e-mail itself counts as sent).
struct RuleEmail {
    const TRule& rule;
    int ruleNumber = 0;
    const TConnection& row;
    int rowIndex = 0;
    AlertActionsDone done;
};

// The places that events, rule actions and alerts reach outside this folder: the view bar, the
// tray, the connection table, the e-mail sender, the lookup tools, the hosts-file banish, the rule
// editor, the alert window and the Logs menus. The program's wiring implements it by handing each
// call to whichever part provides the action; an action no part provides answers NotAvailable.
class RuleActions : public StatusLine {
public:
    // View bar: whether it is open, and one entry appended to its scrolling event queue.
    virtual bool viewBarOpen() = 0;
    virtual void addViewBarEvent(const QString& entry) = 0;

    // Tray icon: whether it is visible (the program is minimised), a balloon shown or hidden
    // without blocking, the hint text, and the flash started or stopped (stopping puts the normal
    // image back). Nothing of it is called while the icon is not visible.
    virtual bool trayIconVisible() = 0;
    virtual void showTrayBalloon(const QString& title, const QString& text) = 0;
    virtual void hideTrayBalloon() = 0;
    virtual void setTrayHint(const QString& hint) = 0;
    virtual void startTrayFlash() = 0;
    virtual void stopTrayFlash() = 0;

    // Connection table: closes the connection with this key; on failure the result says why.
    virtual KillResult killConnection(const TConnKey& key) = 0;
    // The main window's Kill command on the selected row (the AutoKill commands run it).
    virtual ActionResult killSelectedRow() = 0;
    // Process snapshot: the name of the process that owns a row, empty when it is not in the snapshot.
    virtual QString processNameOf(const TConnection& row) = 0;

    // Rule e-mail: starts sending the rule's message about a match. Done: a send started, and
    // done(ok, reason) is called later on the GUI thread when it has ended (reason: why it failed);
    // otherwise done is never called.
    virtual ActionResult sendRuleEmail(const RuleEmail& mail, MailDone done) = 0;
    // The lookup tools window for a remote address and its host name.
    virtual ActionResult showLookupTools(const QString& address, const QString& hostName) = 0;
    // The lookup tools window on one of its pages for an address, started at once, opened from
    // opener (a window: the lookup window stays above it while it shows; nullptr: no window).
    enum LookupPage {
        kLookupTraceroute = 1,
        kLookupWhois = 2,
        kLookupNetBios = 7,
    };
    virtual ActionResult runLookupTool(int page, const QString& address, QObject* opener) = 0;
    // Plays a sound file without blocking.
    virtual ActionResult playSound(const QString& fileName) = 0;
    // Adds a host name to the hosts-file banish list. Failed: why says why, for the user.
    virtual ActionResult banishHost(const QString& hostName, QString& why) = 0;
    // The rule editor on one rule, headed caption, opened from opener (a window: the editor opens
    // above it; nullptr: the main window): Done when the user pressed OK (the rule then changed),
    // Failed when they cancelled.
    virtual ActionResult editRule(TRule& rule, const QString& caption, QObject* opener) = 0;
    // The options dialog on its rules page.
    virtual ActionResult editRules() = 0;
    // Shows the alert window at a position of the alert list.
    virtual ActionResult showAlertWindow(int position) = 0;
    // Rebuilds the Logs menus after a new day's log file was created.
    virtual ActionResult rebuildLogsMenu() = 0;
};

// The status text of a failed kill: "Couldn't kill <what>", then why when it is known.
QString KillFailedText(const QString& what, const KillResult& result);

// The status text that tells the user an action is not part of the program yet.
QString NotAvailableText(const QString& action);
