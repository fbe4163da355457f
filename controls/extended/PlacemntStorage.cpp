/*
 * Keeps named stored values and the form's stored properties. TStoredValues holds uniquely named
 * items, with names compared without regard to case. TFormStorage resolves "Component.Property"
 * lines against the form's components, drops lines whose component is destroyed, and adds the
 * properties and values after the base placement on save and restore. Property texts go through
 * ExProps with a TPropsStore whose read, write and erase call this component's ReadString,
 * WriteString and EraseSection.
 */
#include "controls/extended/Placemnt.h"

#include <map>

#include <QWidget>

#include "controls/extended/ExProps.h"
#include "toolkit/extended/StrHlder.h"
#include "toolkit/extended/exStrUtils.h"

// ---- TStoredValues ----

int TStoredValues::indexOf(const QString& name) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Linear search without regard to case: "Width" and "width" are the same name.
        if (m_items[i]->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

TStoredValue& TStoredValues::Add(const QString& name)
{
    if (indexOf(name) >= 0)
        throw EDuplicateName();
    // Items are held through unique_ptr, so a reference returned by Add stays valid when the
    // vector grows.
    m_items.push_back(std::make_unique<TStoredValue>());
    m_items.back()->m_name = name;
    return *m_items.back();
}

void TStoredValues::SetName(int index, const QString& name)
{
    const int other = indexOf(name);
    // Renaming an item to its own name in another case is allowed, because the match is the item
    // itself.
    if (other >= 0 && other != index)
        throw EDuplicateName();
    m_items[size_t(index)]->m_name = name;
}

TStoredValue* TStoredValues::Find(const QString& name)
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : m_items[size_t(i)].get();
}

// ---- TFormStorage ----

namespace {

// A line "Component.Property" split at its first "."; false when a part is empty.
bool splitLine(const QString& line, QString* component, QString* property)
{
    // Splits at the first dot: "Panel.Font.Size" gives component "Panel" and property "Font.Size".
    // Both parts are trimmed, so " . x" is rejected.
    const qsizetype dot = line.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    *component = line.left(dot).trimmed();
    *property = line.mid(dot + 1).trimmed();
    return !component->isEmpty() && !property->isEmpty();
}

} // namespace

TFormStorage::TFormStorage(QWidget* form)
    : TFormPlacement(form)
{
}

TFormStorage::~TFormStorage() = default;

void TFormStorage::Loaded()
{
    TFormPlacement::Loaded();
    // The base Loaded runs first, then the lines are resolved against the components that now
    // exist.
    rewriteProps(true);
}

void TFormStorage::SetStoredProps(const QStringList& lines)
{
    m_props = lines;
    // m_objects stays parallel to m_props, one entry per line; every removal below drops the entry
    // from both lists.
    m_objects = QList<QObject*>(lines.size(), nullptr);
    if (isLoaded())
        rewriteProps(true);
}

void TFormStorage::componentRemoved(QObject* component)
{
    // Walks backwards so that removeAt does not shift entries not yet visited; every line of the
    // destroyed component goes.
    for (qsizetype i = m_objects.size() - 1; i >= 0; --i) {
        if (m_objects[i] == component) {
            m_objects.removeAt(i);
            m_props.removeAt(i);
        }
    }
}

void TFormStorage::rewriteProps(bool resolve)
{
    // With resolve, each component is looked up by name and watched; UniqueConnection keeps
    // repeated resolving from connecting twice. Without resolve, the line takes the object's
    // current objectName: "Edit1.Text" for a component renamed to "NameEdit" becomes
    // "NameEdit.Text". Lines that do not split, or have no object, are removed.
    for (qsizetype i = m_props.size() - 1; i >= 0; --i) {
        QString component, property;
        QObject* object = m_objects[i];
        if (splitLine(m_props[i], &component, &property)) {
            if (resolve) {
                object = ExProps::FindComponent(Form(), component);
                m_objects[i] = object;
                if (object)
                    connect(object, &QObject::destroyed, this, &TFormStorage::componentRemoved,
                        Qt::UniqueConnection);
            } else if (object) {
                m_props[i] = object->objectName() + QLatin1Char('.') + property;
            }
            if (object)
                continue;
        }
        m_props.removeAt(i);
        m_objects.removeAt(i);
    }
}

void TFormStorage::SavePlacement()
{
    // Order: placement values, then properties, then stored values, all in the store the caller
    // opened.
    TFormPlacement::SavePlacement();
    SaveProperties();
    const QString section = EffectiveIniSection();
    for (int i = 0; i < m_values.Count(); ++i) {
        TStoredValue& item = m_values[i];
        // OnSave receives a copy, so it can change what is written without changing item.Value.
        QVariant value = item.Value;
        if (item.OnSave)
            item.OnSave(item, value);
        QString text = value.toString();
        if (!item.KeyString.isEmpty())
            text = exStrUtils::XorEncode(item.KeyString, text);
        WriteString(section, item.Name(), text);
    }
}

void TFormStorage::RestorePlacement()
{
    TFormPlacement::RestorePlacement();
    RestoreProperties();
    const QString section = EffectiveIniSection();
    for (int i = 0; i < m_values.Count(); ++i) {
        TStoredValue& item = m_values[i];
        // The default goes through the same encoding as a written value, so a missing entry takes
        // the same decoding path as a stored one.
        QString def = item.Value.toString();
        if (!item.KeyString.isEmpty())
            def = exStrUtils::XorEncode(item.KeyString, def);
        QString text = ReadString(section, item.Name(), def);
        if (!item.KeyString.isEmpty())
            text = exStrUtils::XorDecode(item.KeyString, text);
        // The restored Value is always a string variant; OnRestore can convert it.
        QVariant value(text);
        if (item.OnRestore)
            item.OnRestore(item, value);
        item.Value = value;
    }
}

void TFormStorage::SaveProperties()
{
    // Resolves the lines first when Loaded has not run; unlike RestoreProperties, errors pass to
    // the caller.
    if (!isLoaded())
        Loaded();
    rewriteProps(false);
    const QString section = EffectiveIniSection();
    ExProps::TPropsStore store;
    store.read = [this](const QString& s, const QString& n, const QString& d) { return ReadString(s, n, d); };
    store.write = [this](const QString& s, const QString& n, const QString& v) { WriteString(s, n, v); };
    store.erase = [this](const QString& s) { EraseSection(s); };
    for (qsizetype i = 0; i < m_props.size(); ++i) {
        QString component, property;
        if (!m_objects[i] || !splitLine(m_props[i], &component, &property))
            continue;
        ExProps::StoreProperty(
            store, section, Form(), m_objects[i], m_objects[i]->objectName() + QLatin1Char('_'), property);
    }
}

void TFormStorage::RestoreProperties()
{
    try {
        if (!isLoaded())
            Loaded();
        rewriteProps(false);
        const QString section = EffectiveIniSection();
        ExProps::TPropsStore store;
        store.read
            = [this](const QString& s, const QString& n, const QString& d) { return ReadString(s, n, d); };
        store.write = [this](const QString& s, const QString& n, const QString& v) { WriteString(s, n, v); };
        store.erase = [this](const QString& s) { EraseSection(s); };
        // Works on copies so the loop's indices stay valid if componentRemoved shrinks the member
        // lists. The QPointer sees a component deleted before its turn as null.
        const QList<QObject*> objects = m_objects;
        const QStringList props = m_props;
        for (qsizetype i = 0; i < props.size(); ++i) {
            QString component, property;
            QPointer<QObject> object = objects[i];
            if (!object || !splitLine(props[i], &component, &property))
                continue;
            try {
                ExProps::LoadProperty(
                    store, section, Form(), object, object->objectName() + QLatin1Char('_'), property);
            } catch (...) {
                // One property that does not take its text leaves the others to be restored.
            }
        }
    } catch (...) {
    }
}
