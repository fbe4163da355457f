#pragma once

#include <functional>

#include <QString>

// Powering the machine off or restarting it through the session manager (systemd-logind). The
// real one is LoginManager (platform/dbus); tests use their own. No code here asks the user: the
// caller confirms first, and the session manager may ask for authorisation (polkit).
class SessionPower {
public:
    enum class Action { PowerOff, Reboot };
    using Done = std::function<void(const QString& error)>;

    virtual ~SessionPower() = default;
    // True when the session manager can be asked (logind is on the system bus).
    virtual bool available() const = 0;
    // Asks for action without blocking; done is called on the caller's thread with an empty error
    // when the request was accepted, else with the reason.
    virtual void request(Action action, Done done) = 0;
};
