#pragma once

#include <array>

#include <QString>
#include <QtGlobal>

// The eight tuning values the dialog shows, in their fixed order.
struct TuningValues {
    qint32 TcpWindowSize = 0;
    qint32 TcpMaxDupAcks = 0;
    qint32 DefaultTTL = 0;
    qint32 MTU = 0; // of the selected adapter
    qint32 Tcp1323Opts = 0; // bit 0 window scaling, bit 1 time stamps
    qint32 SackOpts = 0;
    qint32 EnablePMTUDiscovery = 0;
    qint32 EnablePMTUBHDetect = 0;

    bool operator==(const TuningValues&) const = default;
};

// The value names as stored, in the order they are written to a settings section.
enum class TuningField {
    TcpWindowSize,
    TcpMaxDupAcks,
    DefaultTTL,
    Tcp1323Opts,
    SackOpts,
    EnablePMTUDiscovery,
    EnablePMTUBHDetect,
    MTU,
    Count
};
constexpr int kTuningFieldCount = int(TuningField::Count);

QString fieldName(TuningField field);
qint32& fieldRef(TuningValues& values, TuningField field);
qint32 fieldValue(const TuningValues& values, TuningField field);

struct TuningPreset {
    QString caption;
    TuningValues values;
};

// The three presets of the Presets menu, in menu order.
const std::array<TuningPreset, 3>& tuningPresets();
