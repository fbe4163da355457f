/*
 * Builds one constant row per setting by expanding the shared settings table with row-building
 * macros, then checks at compile time that the rows line up with the Setting ids. FieldOf finds a
 * row by indexing with the id. DifferentSettings walks every row and compares that row's member in
 * two value sets.
 */
#include "core/SettingsFields.h"

namespace {

using Kind = SettingsField::Kind;
using Range = SettingsField::Range;

// Stringizing pastes each name onto an empty UTF-16 literal, so Settings becomes u"Settings". The
// trailing comma lets the expanded rows run on as one initializer list.
#define QRV_ROW(section, name, kind, member, range)                                                          \
    SettingsField { Setting::name, u"" #section, u"" #name, kind, member, range },
#define QRV_VALUE_ROW(section, name, type, def) QRV_ROW(section, name, Kind::Value, &SettingsValues::name, {})
// The default is dropped here. The braces of Range are wrapped in parentheses so that the comma
// between min and max does not split the macro's arguments.
#define QRV_RANGED_ROW(section, name, def, min, max)                                                         \
    QRV_ROW(section, name, Kind::Value, &SettingsValues::name, (Range { min, max }))
#define QRV_LAYOUT_ROW(section, name, type, def)                                                             \
    QRV_ROW(section, name, Kind::Layout, &SettingsValues::name, {})
#define QRV_SECRET_ROW(section, name) QRV_ROW(section, name, Kind::Secret, &SettingsValues::name, {})
#define QRV_HASH_ROW(section, name) QRV_ROW(section, name, Kind::Hash, &SettingsValues::name, {})

constexpr SettingsField kFields[]
    = { QRV_SETTINGS_FIELDS(QRV_VALUE_ROW, QRV_RANGED_ROW, QRV_LAYOUT_ROW, QRV_SECRET_ROW, QRV_HASH_ROW) };

#undef QRV_ROW
#undef QRV_VALUE_ROW
#undef QRV_RANGED_ROW
#undef QRV_LAYOUT_ROW
#undef QRV_SECRET_ROW
#undef QRV_HASH_ROW

// Row n is the row of Setting n, so that a setting finds its row by its number.
constexpr bool rowsInIdOrder()
{
    for (int i = 0; i < kSettingCount; ++i) {
        if (int(kFields[i].id) != i)
            return false;
    }
    return true;
}
// This check is what lets FieldOf index the array directly. If a row went missing or out of order,
// the build fails instead of returning another setting's row.
static_assert(std::size(kFields) == size_t(kSettingCount) && rowsInIdOrder());

} // namespace

std::span<const SettingsField> SettingsFields()
{
    return kFields;
}

const SettingsField& FieldOf(Setting id)
{
    // The lookup is O(1) and depends on the static_assert above. An id cast from an out-of-range
    // number reads past the array.
    return kFields[size_t(id)];
}

SettingSet DifferentSettings(const SettingsValues& a, const SettingsValues& b)
{
    SettingSet set;
    for (const SettingsField& field : kFields) {
        // The generic lambda is instantiated once for each of bool, int and QString. For example,
        // with a.autorefreshtime of 10 and b.autorefreshtime of 20, Setting::autorefreshtime is
        // added to the set.
        std::visit(
            [&](auto member) {
                if (a.*member != b.*member)
                    set.add(field.id);
            },
            field.member);
    }
    return set;
}
