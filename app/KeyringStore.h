#pragma once

#include "core/Settings.h"

// The SMTP password in the desktop keyring (Secret Service or KWallet over D-Bus, through
// qtkeychain). Only used when a keyring service is running on the session bus; otherwise the
// settings store keeps the password scrambled in the user's 0600 settings file.
class KeyringStore final : public SecretStore {
public:
    // True when a keyring service answers on the session bus (and qtkeychain is built in).
    static bool available();

    std::optional<QString> read(const QString& name) override;
    bool write(const QString& name, const QString& secret) override;
};
