#pragma once

#include <functional>
#include <optional>

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// Stored properties: a registry of property adapters (kind, getter, setter per class and property
// name, names compared without regard to case) and the save and restore of one property by kind.
//
// Adapters come from two places: hand-written ones registered with RegisterProperty (searched
// from the object's class up through its bases), and an automatic bridge from Q_PROPERTY for the
// simple kinds (integers, bool and other enums, flags as sets, floating point, QChar, QString,
// QStringList, QVariant, QObject pointers). Built in: QWidget "Visible" (the explicit flag, not
// "currently shown": !isHidden()), QComboBox "Items", "ItemIndex" and "Text".
namespace ExProps {

enum class TPropKind {
    Integer, // value: qint64
    Int64, // value: qint64
    Char, // value: QChar
    Enumeration, // value: int ordinal into names (bool: False, True)
    Float, // value: double; floatDigits significant digits
    String, // value: QString
    Set, // value: quint32, bit i = names[i]
    Variant, // value: QVariant
    Strings, // value: QStringList (stored in a sub-section)
    Component, // value: QObject*; refClass the class a restored reference must have
};

struct TPropAdapter {
    TPropKind kind = TPropKind::String;
    QStringList names;
    int floatDigits = 15;
    const QMetaObject* refClass = &QObject::staticMetaObject;
    std::function<QVariant(QObject*)> get;
    std::function<void(QObject*, const QVariant&)> set;
};

// Registers (or replaces) the adapter of a property of a class and its descendants.
void RegisterProperty(const QMetaObject* cls, const QString& name, TPropAdapter adapter);
// The adapter for a property of an object, or nullopt when the object has no such property.
std::optional<TPropAdapter> FindProperty(QObject* object, const QString& name);

// The store as the form storage gives it.
struct TPropsStore {
    std::function<QString(const QString& section, const QString& name, const QString& def)> read;
    std::function<void(const QString& section, const QString& name, const QString& value)> write;
    std::function<void(const QString& section)> erase;
};

// The longest stored list read back; a larger or negative "Count" of a corrupt store is cut to
// this and to 0.
constexpr int kMaxStoredItems = 10000;

// Saves property propName of object under prefix + propName in section (lists in the sub-section
// section + "." + prefix + propName). ownerForm is the form of the storage, for references.
// Only the string kinds write an empty text; a nil reference writes nothing.
void StoreProperty(const TPropsStore& store, const QString& section, QObject* ownerForm, QObject* object,
    const QString& prefix, const QString& propName);
// Restores it; a text that does not fit the kind leaves the property unchanged.
void LoadProperty(const TPropsStore& store, const QString& section, QObject* ownerForm, QObject* object,
    const QString& prefix, const QString& propName);

// The component of that name (without regard to case) among root's descendants, or nullptr.
QObject* FindComponent(QObject* root, const QString& name);
// The form (top-level widget) a component belongs to, or nullptr.
QObject* OwnerFormOf(QObject* component);

} // namespace ExProps
