#pragma once

#include <functional>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "framework/widgets/Form.h"

struct EndpointValues;
class StartupFacts;

// The "About" window: version and build date, the program's and the machine's uptimes (kept
// current by a one-second timer), and the web-site and feedback-mail links. A link whose address
// is not configured (the endpoints handed in) is hidden.
class TfrmAbout2 final : public TForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmAbout2)

public:
    // Where the uptimes come from, in milliseconds (64-bit: no wrap after 49.7 days).
    struct Uptimes {
        std::function<qint64()> program; // default: monotonic ticks since the facts' StartTick
        std::function<qint64()> system; // default: time since boot
    };

    // endpoints: the maker's addresses the window links to; facts: what start-up found (neither owned;
    // both must outlive the window).
    explicit TfrmAbout2(const EndpointValues& endpoints, const StartupFacts& facts, QWidget* parent = nullptr,
        Uptimes uptimes = {});

    // The addresses the two links open; empty when not configured.
    QUrl webSiteUrl() const;
    QUrl feedbackMailUrl() const;

    QLabel* lblAppVersion;
    QLabel* lblBuildDate;
    QLabel* lblUptime;
    QLabel* lblSysUptime;
    QLabel* lblWebSite;
    QLabel* lblEmail;
    QPushButton* btnOK;
    QTimer* Timer1;

public slots:
    void Timer1Timer();
    void lblWebSiteClick();
    void lblEmailClick();

private:
    qint64 programSeconds() const;
    qint64 systemSeconds() const;

    const EndpointValues& m_endpoints;
    Uptimes m_uptimes;
};

// The about window while it is open.
extern QPointer<TfrmAbout2> frmAbout2;

// "About...": opens the about window (or brings the open one to the front).
TfrmAbout2* ShowAbout(const EndpointValues& endpoints, const StartupFacts& facts, QWidget* parent = nullptr);
