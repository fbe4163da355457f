/*
 * Maps each TuningField to its stored key name and to the matching TuningValues member, so the
 * store can loop over fields by index. It also holds the fixed table of menu presets.
 */
#include "tuner/TuningValues.h"

using namespace Qt::StringLiterals;

QString fieldName(TuningField field)
{
    switch (field) {
    case TuningField::TcpWindowSize:
        return u"TcpWindowSize"_s;
    case TuningField::TcpMaxDupAcks:
        return u"TcpMaxDupAcks"_s;
    case TuningField::DefaultTTL:
        return u"DefaultTTL"_s;
    case TuningField::Tcp1323Opts:
        return u"Tcp1323Opts"_s;
    case TuningField::SackOpts:
        return u"SackOpts"_s;
    case TuningField::EnablePMTUDiscovery:
        return u"EnablePMTUDiscovery"_s;
    case TuningField::EnablePMTUBHDetect:
        return u"EnablePMTUBHDetect"_s;
    case TuningField::MTU:
        return u"MTU"_s;
    case TuningField::Count:
        break;
    }
    // Count, or any value outside the enum, gives an empty name.
    return {};
}

qint32& fieldRef(TuningValues& v, TuningField field)
{
    switch (field) {
    case TuningField::TcpWindowSize:
        return v.TcpWindowSize;
    case TuningField::TcpMaxDupAcks:
        return v.TcpMaxDupAcks;
    case TuningField::DefaultTTL:
        return v.DefaultTTL;
    case TuningField::Tcp1323Opts:
        return v.Tcp1323Opts;
    case TuningField::SackOpts:
        return v.SackOpts;
    case TuningField::EnablePMTUDiscovery:
        return v.EnablePMTUDiscovery;
    case TuningField::EnablePMTUBHDetect:
        return v.EnablePMTUBHDetect;
    case TuningField::MTU:
    case TuningField::Count:
        break;
    }
    // MTU and Count both reach this return, so every field index yields a reference to some
    // member.
    return v.MTU;
}

qint32 fieldValue(const TuningValues& values, TuningField field)
{
    // fieldRef needs a non-const reference, so the value is read through a copy.
    TuningValues copy = values;
    return fieldRef(copy, field);
}

// Each values list fills TuningValues in member order, where MTU is fourth, not in TuningField
// order, where it is last. The table is built on the first call and then returned by reference.
const std::array<TuningPreset, 3>& tuningPresets()
{
    // caption, TcpWindowSize, TcpMaxDupAcks, DefaultTTL, MTU, Tcp1323Opts, SackOpts,
    // EnablePMTUDiscovery, EnablePMTUBHDetect
    static const std::array<TuningPreset, 3> presets = { {
        { u"DirecPC 1-Way"_s, { 64000, 3, 64, 1479, 0, 1, 1, 0 } },
        { u"DirecWay 1-Way"_s, { 134900, 3, 64, 1460, 1, 1, 1, 0 } },
        { u"DirecWay 2-Way"_s, { 224360, 3, 64, 1500, 1, 1, 1, 0 } },
    } };
    return presets;
}
