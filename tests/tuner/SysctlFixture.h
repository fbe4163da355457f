#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "tuner/TcpipValues.h"

// A temporary /proc/sys tree holding the tuner's net.ipv4 values, with this kernel's defaults.
class SysctlFixture final {
public:
    SysctlFixture()
    {
        QDir().mkpath(m_dir.path() + QStringLiteral("/net/ipv4/conf"));
        set(TcpipValues::TcpRmem, "4096\t131072\t6291456\n");
        set(TcpipValues::TcpReordering, "3\n");
        set(TcpipValues::IpDefaultTtl, "64\n");
        set(TcpipValues::TcpWindowScaling, "1\n");
        set(TcpipValues::TcpTimestamps, "1\n");
        set(TcpipValues::TcpSack, "1\n");
        set(TcpipValues::IpNoPmtuDisc, "0\n");
        set(TcpipValues::TcpMtuProbing, "0\n");
        set(TcpipValues::TcpMaxReordering, "300\n");
    }

    QString root() const { return m_dir.path(); }

    QString path(TcpipValues::Knob knob) const
    {
        return m_dir.path() + u'/' + TcpipValues::knobName(knob).replace(u'.', u'/');
    }
    void set(TcpipValues::Knob knob, const QByteArray& text) const
    {
        QFile f(path(knob));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
    }
    QByteArray get(TcpipValues::Knob knob) const
    {
        QFile f(path(knob));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void remove(TcpipValues::Knob knob) const { QFile::remove(path(knob)); }
    // A folder in place of the value: the write fails with EISDIR, as a refusing kernel would.
    void makeUnwritable(TcpipValues::Knob knob) const
    {
        remove(knob);
        QDir().mkpath(path(knob));
    }
    // A value the kernel shows but refuses to change: a link to one of its read-only values
    // (mode 0444, which binds root too), so the write fails with EACCES as a refusing kernel's would.
    void makeReadOnly(TcpipValues::Knob knob,
        const QString& kernelValue = QStringLiteral("/proc/sys/kernel/cap_last_cap")) const
    {
        remove(knob);
        QFile::link(kernelValue, path(knob));
    }
    // IPv4 attached to an interface.
    void addConf(const QString& name) const
    {
        QDir().mkpath(m_dir.path() + QStringLiteral("/net/ipv4/conf/") + name);
    }

private:
    QTemporaryDir m_dir;
};
