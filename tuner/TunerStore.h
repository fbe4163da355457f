#pragma once

#include <functional>

#include <QString>

#include "framework/IniFile.h"
#include "tuner/TuningValues.h"

// The tuner's own settings file "Kestrune1.ini" in the settings folder: the five user slots
// ("User Setting 1" .. "User Setting 5"), "Original Settings" (the values found on the first
// run, with the adapter whose MTU they hold) and "Settings". Values are decimal text; section
// names are written as they stand.
//
// Every call reads the file again. A file that is there but was not read cleanly (unreadable, not
// a regular file, too large, or holding lines that could not be read) is never written over: the
// user's slots stay in it. problem() then says why, loads give what could be read (1s for what
// could not), and saves are refused.
class TunerStore final {
public:
    // The default file: Paths::configDir() + "/Kestrune1.ini".
    static QString defaultFileName();
    explicit TunerStore(QString fileName = defaultFileName());

    static QString userSection(int slot); // "User Setting " + slot
    static QString originalSection(); // "Original Settings"

    // Reads the eight values of a section; a missing value reads as 1.
    TuningValues load(const QString& section);
    // Writes the eight values in their order and saves the file. False when it cannot be saved
    // or was not read cleanly (problem() says which).
    bool save(const QString& section, const TuningValues& values);

    bool originalSettingsRecorded();
    // Records the originals with the adapter their MTU belongs to, and sets the flag. False as
    // for save().
    bool recordOriginalSettings(const TuningValues& values, const QString& adapter);
    // The adapter stored with the originals; empty for files written without it.
    QString originalAdapter();

    // The maker's web site (Settings/MakerWebsite); empty by default, which means no address.
    QString makerWebsite();

    const QString& fileName() const { return m_ini.fileName(); }
    // Why the file is not used, as of the last call: empty when it was read cleanly or is missing;
    // otherwise the file was not read cleanly, or the last save failed. A clause without a full
    // stop, for the dialog's sentences.
    const QString& problem() const { return m_problem; }

private:
    // Reads the file again; false (and problem() set) when it is there but was not read cleanly.
    bool reload();
    bool write(const std::function<void()>& change);

    IniFile m_ini;
    QString m_problem;
};
