#pragma once

#include <QString>

#include "framework/Product.h"

// The one-instance guard: an exclusive flock on a lock file named after the product title, in a
// folder that only the user can write: $XDG_RUNTIME_DIR, else the data folder, else the settings
// folder, the first of them that belongs to the user and that neither group nor others may write
// (in a shared folder another user could hold the lock, or put a file of theirs in its place). The
// lock is held while the object lives, normally for the whole life of the process; the kernel
// drops it when the process ends, however it ends.
class SingleInstance final {
public:
    // folder: where the lock file goes; empty for the first private one of the places above. A
    // folder given that is not private is refused as well.
    explicit SingleInstance(QString title = Product::title(), QString folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock (also on a repeated call). False when another
    // process (or another guard in this one) holds it, and also when the lock cannot be taken at
    // all: then problem() says why, and the program must not run unguarded.
    bool acquire();
    bool isHeld() const { return m_held; }
    // Why the lock could not be taken; empty when it is held or another instance holds it.
    const QString& problem() const { return m_problem; }

    // The lock file; empty when no private folder was found.
    QString lockFileName() const { return m_fileName; }

    // Empty when path is a folder of the effective user that neither group nor others may write;
    // otherwise why not.
    static QString folderProblem(const QString& path);

private:
    QString m_fileName;
    QString m_problem;
    int m_fd = -1;
    bool m_held = false;
};
