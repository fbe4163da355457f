#pragma once
// The settings as a test or a benchmark sets them up: the current owner's values, written in place,
// without the store's save or its changed() (the program reads them through the const Settings(),
// Endpoints() and ColumnSettings()). A test of what a change does goes through the store's setters
// or setValues instead.
#include "core/Columns.h"
#include "core/Endpoints.h"
#include "core/Settings.h"

// The values are never const themselves: their owner (a store, or an Owned<...>) holds them as a
// plain member; the accessors only hand them out read-only.
inline SettingsValues& TestSettings()
{
    return const_cast<SettingsValues&>(Settings());
}

inline EndpointValues& TestEndpoints()
{
    return const_cast<EndpointValues&>(Endpoints());
}

inline ColumnValues& TestColumnSettings()
{
    return const_cast<ColumnValues&>(ColumnSettings());
}
