#pragma once

#include "platform/SessionPower.h"

// SessionPower over the system bus: org.freedesktop.login1.Manager.PowerOff / Reboot with
// interactive = true, so polkit may ask the user for authorisation.
class LoginManager final : public SessionPower {
public:
    bool available() const override;
    void request(Action action, Done done) override;
};
