#pragma once

#include <QString>

// The one-instance guard: an exclusive flock on a lock file named after the product title, in
// $XDG_RUNTIME_DIR (else the data folder). The lock is held while the object lives, normally
// for the whole life of the process; the kernel drops it when the process ends, however it ends.
class SingleInstance final {
public:
    static constexpr const char* kProductTitle = "Quorvel Professional 5.2";

    // folder: where the lock file goes; empty for the default place.
    explicit SingleInstance(QString title = QString::fromLatin1(kProductTitle), QString folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock (also on a repeated call); false when another
    // process (or another guard in this one) holds it. When the lock file cannot be opened at all
    // the guard cannot work; it then says so on stderr and returns true, so the program still starts.
    bool acquire();
    bool isHeld() const { return m_held; }

    QString lockFileName() const { return m_fileName; }

private:
    QString m_fileName;
    int m_fd = -1;
    bool m_held = false;
};
