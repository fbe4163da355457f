#pragma once

#include <optional>

#include <QString>

struct TRule;

// What the rule editor shows, one field per control, apart from any widget: filled from a rule,
// checked, and stored back into it. The rule editor window (rules/forms/frmEditRule.h) shows and
// reads these fields.
struct RuleEditFields {
    // The sample of the e-mail edit, cleared by the first click into it.
    static inline const QString kEmailSample
        = QStringLiteral("someone@example.com; someone.else@example.com");
    static inline const QString kUrlStart = QStringLiteral("http://");

    // Conditions.
    bool anyAddress = true; // else the address must contain `address`
    QString address;
    bool minConns = false;
    int conns = 1;
    bool lport = false;
    QString lportText; // as typed
    bool rport = false;
    QString rportText;
    bool timeReq = false;
    int time = 120;
    bool process = false;
    QString processText;
    // Actions.
    bool runProg = false;
    QString runProgText; // a command line, kept whole
    bool openUrl = false;
    QString url = kUrlStart;
    bool playWav = false;
    QString wavFile;
    bool killConn = false;
    bool startTrace = false;
    bool showMessage = false;
    QString message;
    bool email = false;
    QString emails = kEmailSample;
    bool emailSample = true; // the e-mail edit still holds the sample

    bool operator==(const RuleEditFields&) const = default;
};

// The ranges the editor accepts.
constexpr int kMinConnsLow = 1;
constexpr int kMinConnsHigh = 999;
constexpr int kTimeLow = 1;
constexpr int kTimeHigh = 99999;
constexpr int kPortLow = 1;
constexpr int kPortHigh = 65535;

// Why the fields cannot be stored: the field to fix and the message for the user.
struct RuleEditProblem {
    enum Field {
        Address,
        MinConns,
        LocalPort,
        RemotePort,
        Time,
    };
    Field field = Address;
    QString text;
};

// The fields of a rule: an address trigger other than "anyone" chooses "must contain" (an empty
// one too, so that storing never turns it into "anyone"); a number above 0 ticks its box with its
// value; a text that is not empty ticks its box; kill and lookup from their flags. A filled e-mail
// address is not the sample.
RuleEditFields RuleEditFieldsOf(const TRule& rule);

// The first reason the fields cannot be stored, checked before anything is stored: an empty
// "must contain" address; a ticked port that is not a number from 1 to 65535; a ticked
// connection count or time outside its range.
std::optional<RuleEditProblem> CheckRuleEditFields(const RuleEditFields& fields);

// Stores checked fields into a rule: the address trigger "anyone" for any address, else the text;
// each number its value when ticked, else 0; each text its value when ticked, else empty; kill and
// lookup from their boxes. The rule's other fields (host, flags, enabled) stay.
void StoreRuleEditFields(const RuleEditFields& fields, TRule& rule);
