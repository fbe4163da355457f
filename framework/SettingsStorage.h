#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a control keeps in the program's settings (its placement, column widths, a record), without
// knowing the file that holds it or the file's format: the settings store implements these
// (core/Settings.h), and the program's wiring or the window that owns the control hands one in.

// Sections of named texts, as in an INI file. Reads of what is missing give the default.
class SectionStorage {
public:
    virtual ~SectionStorage() = default;

    virtual QString readString(const QString& section, const QString& name, const QString& def) const = 0;
    // Reads a text as a decimal integer; missing or not a number gives def.
    virtual int readInteger(const QString& section, const QString& name, int def) const = 0;
    // Reads as an integer: any value other than 0 is true; missing or not a number gives def.
    virtual bool readBool(const QString& section, const QString& name, bool def) const = 0;

    // A write returns false when the value could not be stored.
    virtual bool writeString(const QString& section, const QString& name, const QString& value) = 0;
    virtual bool writeInteger(const QString& section, const QString& name, int value) = 0;
    // Stored as "1" or "0".
    virtual bool writeBool(const QString& section, const QString& name, bool value) = 0;

    virtual bool sectionExists(const QString& section) const = 0;
    // The names of the values in a section.
    virtual QStringList readSection(const QString& section) const = 0;
    virtual void eraseSection(const QString& section) = 0;
    // Removes one value.
    virtual void deleteKey(const QString& section, const QString& name) = 0;

    // Holds back the writes to the file while it lives, so that a run of writes costs one write
    // of the file; its end (or commit) writes what changed.
    class WriteHold {
    public:
        virtual ~WriteHold() = default;
        // Writes now when this is the outermost hold and something changed. False when the write
        // failed.
        virtual bool commit() = 0;
    };
    virtual std::unique_ptr<WriteHold> holdWrites() = 0;
};

// Records of bytes kept under a name.
class RecordStorage {
public:
    virtual ~RecordStorage() = default;

    // The record kept under name; nullopt when there is none.
    virtual std::optional<QByteArray> readRecord(const QString& name) const = 0;
    // False when the record could not be stored.
    virtual bool writeRecord(const QString& name, const QByteArray& record) = 0;
};
