/*
 * Maps object properties to adapters that read and write them as QVariants of one kind, and saves
 * or restores them as text through a TPropsStore. FindProperty first searches a per-class registry
 * of hand-written adapters, from the object's class up through its bases. Failing that, it asks
 * bridge to build an adapter from a Q_PROPERTY of the same name. registerBuiltIns runs lazily from
 * both RegisterProperty and FindProperty, so the built-in adapters exist before any lookup and
 * later registrations can replace them. StoreProperty and LoadProperty branch by kind: lists,
 * component references, and single text values through scalarText and the ExPropsCodec
 * conversions.
 */
#include "controls/extended/ExProps.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QWidget>

#include "toolkit/extended/ExPropsCodec.h"

namespace ExProps {

namespace {

    using AdapterMap = QHash<QString, TPropAdapter>; // key: lower-case property name

    // A function-local static, built on first use and keyed by the exact QMetaObject; each class
    // maps lower-case property names to adapters.
    QHash<const QMetaObject*, AdapterMap>& registry()
    {
        static QHash<const QMetaObject*, AdapterMap> map;
        return map;
    }

    void registerBuiltIns()
    {
        // done is set before the first RegisterProperty call, because RegisterProperty calls back
        // into this function; setting it first ends that recursion at once.
        static bool done = false;
        if (done)
            return;
        done = true;
        TPropAdapter visible;
        visible.kind = TPropKind::Enumeration;
        visible.names = ExPropsCodec::BooleanNames();
        // Visible is an Enumeration over the Boolean names: ordinal 1 when the widget is not
        // hidden, 0 when it is.
        visible.get = [](QObject* o) { return QVariant(static_cast<QWidget*>(o)->isHidden() ? 0 : 1); };
        visible.set
            = [](QObject* o, const QVariant& v) { static_cast<QWidget*>(o)->setHidden(v.toInt() == 0); };
        RegisterProperty(&QWidget::staticMetaObject, QStringLiteral("Visible"), visible);

        TPropAdapter items;
        items.kind = TPropKind::Strings;
        // Items reads the combo's item texts in order as a string list.
        items.get = [](QObject* o) {
            auto* combo = static_cast<QComboBox*>(o);
            QStringList list;
            for (int i = 0; i < combo->count(); ++i)
                list.append(combo->itemText(i));
            return QVariant(list);
        };
        items.set = [](QObject* o, const QVariant& v) {
            // clear() empties the edit text and addItems() into an empty editable combo replaces it
            // with the first item: keep the text the user sees.
            auto* combo = static_cast<QComboBox*>(o);
            const QString text = combo->currentText();
            const int index = combo->currentIndex();
            combo->clear();
            combo->addItems(v.toStringList());
            // After the refill, an editable combo gets its old text back. A fixed combo keeps its
            // old index while it is still in range; otherwise it gets -1, for example index 5
            // after 3 new items.
            if (combo->isEditable())
                combo->setEditText(text);
            else
                combo->setCurrentIndex(index < combo->count() ? index : -1);
        };
        RegisterProperty(&QComboBox::staticMetaObject, QStringLiteral("Items"), items);

        TPropAdapter itemIndex;
        itemIndex.kind = TPropKind::Integer;
        // Returned as qint64, because Integer values travel as qint64 throughout.
        itemIndex.get
            = [](QObject* o) { return QVariant(qint64(static_cast<QComboBox*>(o)->currentIndex())); };
        itemIndex.set = [](QObject* o, const QVariant& v) {
            auto* combo = static_cast<QComboBox*>(o);
            const qint64 index = v.toLongLong();
            // Any out-of-range index, including a negative one, selects nothing (-1).
            combo->setCurrentIndex(index >= 0 && index < combo->count() ? int(index) : -1);
        };
        RegisterProperty(&QComboBox::staticMetaObject, QStringLiteral("ItemIndex"), itemIndex);

        TPropAdapter text;
        text.kind = TPropKind::String;
        text.get = [](QObject* o) { return QVariant(static_cast<QComboBox*>(o)->currentText()); };
        text.set = [](QObject* o, const QVariant& v) {
            auto* combo = static_cast<QComboBox*>(o);
            // An editable combo takes the text directly. A fixed one selects the first item that
            // matches case-insensitively (MatchFixedString), or -1 when none matches.
            if (combo->isEditable())
                combo->setEditText(v.toString());
            else
                combo->setCurrentIndex(combo->findText(v.toString(), Qt::MatchFixedString));
        };
        RegisterProperty(&QComboBox::staticMetaObject, QStringLiteral("Text"), text);
    }

    // Builds a names list indexed by value, so an ordinal or a bit number finds its key.
    QStringList enumNames(const QMetaEnum& e, bool flags)
    {
        QStringList names;
        // Enumerators are placed at their own value, and gaps stay empty strings; for example, A =
        // 0 and B = 2 give ["A", "", "B"]. Values below 0 or above 4096 are skipped.
        if (!flags) {
            for (int i = 0; i < e.keyCount(); ++i) {
                const int value = e.value(i);
                if (value < 0 || value > 4096)
                    continue;
                while (names.size() <= value)
                    names.append(QString());
                names[value] = QString::fromLatin1(e.key(i));
            }
            return names;
        }
        // Flags get 32 slots, one per bit. Only single-bit values are named, at their bit
        // position: 8 lands at bit 3. Zero and combined values are skipped.
        names.resize(32);
        for (int i = 0; i < e.keyCount(); ++i) {
            const quint32 value = quint32(e.value(i));
            if (value != 0 && (value & (value - 1)) == 0) {
                int bit = 0;
                while (!(value & (1u << bit)))
                    ++bit;
                names[bit] = QString::fromLatin1(e.key(i));
            }
        }
        return names;
    }

    // Builds an adapter from a Q_PROPERTY, or returns nullopt for an unreadable property or an
    // unsupported type.
    std::optional<TPropAdapter> bridge(const QMetaProperty& p)
    {
        if (!p.isReadable())
            return std::nullopt;
        TPropAdapter a;
        const int type = p.metaType().id();
        // Enums and flags are tested before the type switch, because their meta type id alone does
        // not identify them.
        if (p.isEnumType()) {
            a.kind = p.isFlagType() ? TPropKind::Set : TPropKind::Enumeration;
            a.names = enumNames(p.enumerator(), p.isFlagType());
            if (p.isFlagType()) {
                // Flags travel as quint32 bit sets and are written back as int.
                a.get = [p](QObject* o) { return QVariant(quint32(p.read(o).toUInt())); };
                a.set = [p](QObject* o, const QVariant& v) { p.write(o, QVariant(int(v.toUInt()))); };
            } else {
                a.get = [p](QObject* o) { return QVariant(p.read(o).toInt()); };
                a.set = [p](QObject* o, const QVariant& v) { p.write(o, QVariant(v.toInt())); };
            }
            return a;
        }
        // A pass-through getter and setter, replaced by the cases below that need a conversion.
        a.get = [p](QObject* o) { return p.read(o); };
        a.set = [p](QObject* o, const QVariant& v) { p.write(o, v); };
        switch (type) {
        // A bool becomes an Enumeration over the Boolean names, so it is stored as a name and not
        // a number.
        case QMetaType::Bool:
            a.kind = TPropKind::Enumeration;
            a.names = ExPropsCodec::BooleanNames();
            a.get = [p](QObject* o) { return QVariant(p.read(o).toBool() ? 1 : 0); };
            a.set = [p](QObject* o, const QVariant& v) { p.write(o, QVariant(v.toInt() != 0)); };
            return a;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            a.kind = TPropKind::Integer;
            // Integer values arrive as qint64 and are converted to the property's exact type
            // before writing.
            a.set = [p, type](QObject* o, const QVariant& v) {
                QVariant value = v;
                value.convert(QMetaType(type));
                p.write(o, value);
            };
            return a;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            a.kind = TPropKind::Int64;
            return a;
        case QMetaType::Double:
            a.kind = TPropKind::Float;
            a.floatDigits = ExPropsCodec::kDoubleDigits;
            return a;
        case QMetaType::Float:
            a.kind = TPropKind::Float;
            a.floatDigits = ExPropsCodec::kSingleDigits;
            a.set = [p](QObject* o, const QVariant& v) { p.write(o, QVariant(float(v.toDouble()))); };
            return a;
        case QMetaType::QChar:
            a.kind = TPropKind::Char;
            return a;
        case QMetaType::QString:
            a.kind = TPropKind::String;
            return a;
        case QMetaType::QStringList:
            a.kind = TPropKind::Strings;
            return a;
        case QMetaType::QVariant:
            a.kind = TPropKind::Variant;
            return a;
        default:
            break;
        }
        // A pointer to a QObject type becomes a Component. refClass is the pointee's class, or
        // QObject when no meta object is known, and LoadProperty checks restored references
        // against it.
        if (p.metaType().flags() & QMetaType::PointerToQObject) {
            a.kind = TPropKind::Component;
            a.refClass = p.metaType().metaObject() ? p.metaType().metaObject() : &QObject::staticMetaObject;
            a.get = [p](QObject* o) { return QVariant::fromValue(p.read(o).value<QObject*>()); };
            a.set = [p](QObject* o, const QVariant& v) {
                // The pointer is converted to the property's own pointer meta type so that write
                // accepts it.
                QVariant value = QVariant::fromValue(v.value<QObject*>());
                value.convert(p.metaType());
                p.write(o, value);
            };
            return a;
        }
        return std::nullopt;
    }

} // namespace

void RegisterProperty(const QMetaObject* cls, const QString& name, TPropAdapter adapter)
{
    // Built-ins go in first, so a registration for the same class and lower-case name replaces the
    // built-in adapter.
    registerBuiltIns();
    registry()[cls].insert(name.toLower(), std::move(adapter));
}

std::optional<TPropAdapter> FindProperty(QObject* object, const QString& name)
{
    if (!object || name.isEmpty())
        return std::nullopt;
    registerBuiltIns();
    const QString key = name.toLower();
    // Walks from the most derived class to QObject; the first class with the name wins, so a
    // derived class's adapter hides a base class's.
    for (const QMetaObject* cls = object->metaObject(); cls; cls = cls->superClass()) {
        const auto it = registry().constFind(cls);
        if (it != registry().constEnd()) {
            const auto found = it->constFind(key);
            if (found != it->constEnd())
                return *found;
        }
    }
    // propertyCount includes inherited properties. The first case-insensitive match is bridged,
    // and if bridge returns nullopt the search ends there.
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (QString::fromLatin1(p.name()).compare(name, Qt::CaseInsensitive) == 0)
            return bridge(p);
    }
    return std::nullopt;
}

QObject* FindComponent(QObject* root, const QString& name)
{
    if (!root || name.isEmpty())
        return nullptr;
    // findChildren searches all descendants recursively; the first name match in that order is
    // returned.
    const auto children = root->findChildren<QObject*>();
    for (QObject* child : children) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

QObject* OwnerFormOf(QObject* component)
{
    // Climbs the parent chain to the first widget and returns its window. An object with no widget
    // ancestor gives nullptr.
    for (QObject* o = component; o; o = o->parent()) {
        if (auto* w = qobject_cast<QWidget*>(o))
            return w->window();
    }
    return nullptr;
}

namespace {

    // Gives the plain object name when the reference has no form, lies on the owner's form, or is
    // a form itself. Otherwise it gives "Form.Name"; a form without an object name uses its class
    // name minus a leading 'T', so TMainForm gives "MainForm.Button1".
    QString componentText(QObject* ownerForm, QObject* ref)
    {
        QObject* form = OwnerFormOf(ref);
        if (!form || form == ownerForm || form == ref)
            return ref->objectName();
        QString formName = form->objectName();
        if (formName.isEmpty()) {
            formName = QString::fromLatin1(form->metaObject()->className());
            if (formName.startsWith(QLatin1Char('T')))
                formName.remove(0, 1);
        }
        return formName + QLatin1Char('.') + ref->objectName();
    }

    QObject* findForm(const QString& name)
    {
        // Top-level widgets are matched by object name, without regard to case.
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* w : windows) {
            if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return w;
        }
        return nullptr;
    }

    // The saved text of a scalar property; nullopt for the kinds stored otherwise.
    QString scalarText(const TPropAdapter& a, QObject* object)
    {
        // An Enumeration ordinal outside names, or a null QChar, gives empty text.
        const QVariant v = a.get(object);
        switch (a.kind) {
        case TPropKind::Integer:
        case TPropKind::Int64:
            return QString::number(v.toLongLong());
        case TPropKind::Char:
            return v.toChar().isNull() ? QString() : QString(v.toChar());
        case TPropKind::Enumeration: {
            const int ordinal = v.toInt();
            return ordinal >= 0 && ordinal < a.names.size() ? a.names[ordinal] : QString();
        }
        case TPropKind::Float:
            return ExPropsCodec::FloatToText(v.toDouble(), a.floatDigits);
        case TPropKind::String:
        case TPropKind::Variant:
            return v.toString();
        case TPropKind::Set:
            return ExPropsCodec::SetToText(quint32(v.toUInt()), a.names);
        case TPropKind::Strings:
        case TPropKind::Component:
            break;
        }
        return QString();
    }

    bool isStringKind(TPropKind kind)
    {
        // Only String kinds write an empty text and read the store when the current value is
        // empty.
        return kind == TPropKind::String;
    }

} // namespace

void StoreProperty(const TPropsStore& store, const QString& section, QObject* ownerForm, QObject* object,
    const QString& prefix, const QString& propName)
{
    // A property that is unknown, or whose adapter has no getter, is silently skipped.
    const auto a = FindProperty(object, propName);
    if (!a || !a->get)
        return;
    const QString key = prefix + propName;
    if (a->kind == TPropKind::Strings) {
        const QStringList list = a->get(object).toStringList();
        const QString sub = section + QLatin1Char('.') + key;
        // The sub-section is erased first, so items left from a longer earlier list do not
        // survive. An empty list leaves it erased with no Count.
        store.erase(sub);
        if (!list.isEmpty()) {
            store.write(sub, QStringLiteral("Count"), QString::number(list.size()));
            for (qsizetype i = 0; i < list.size(); ++i)
                store.write(sub, QStringLiteral("Item%1").arg(i), list[i]);
        }
        return;
    }
    if (a->kind == TPropKind::Component) {
        QObject* ref = a->get(object).value<QObject*>();
        if (ref)
            store.write(section, key, componentText(ownerForm, ref).trimmed());
        return;
    }
    // Empty text is written only for String kinds.
    const QString text = scalarText(*a, object).trimmed();
    if (!text.isEmpty() || isStringKind(a->kind))
        store.write(section, key, text);
}

void LoadProperty(const TPropsStore& store, const QString& section, QObject* ownerForm, QObject* object,
    const QString& prefix, const QString& propName)
{
    const auto a = FindProperty(object, propName);
    // A property that is unknown, or whose adapter has no setter, is silently skipped.
    if (!a || !a->set)
        return;
    const QString key = prefix + propName;
    if (a->kind == TPropKind::Strings) {
        const QString sub = section + QLatin1Char('.') + key;
        // Count is parsed by TextToInteger and capped at kMaxStoredItems. For example, "20000"
        // reads 10000 items, while zero or a negative count leaves the property untouched.
        const qint64 count = std::min<qint64>(
            ExPropsCodec::TextToInteger(store.read(sub, QStringLiteral("Count"), QStringLiteral("0"))),
            kMaxStoredItems);
        if (count <= 0)
            return;
        QStringList list;
        list.reserve(count);
        for (qint64 i = 0; i < count; ++i)
            list.append(store.read(sub, QStringLiteral("Item%1").arg(i), QString()));
        a->set(object, QVariant(list));
        return;
    }
    if (a->kind == TPropKind::Component) {
        const QString text = store.read(section, key, QString()).trimmed();
        if (text.isEmpty())
            return;
        // The text "(null)", in any case, clears the reference.
        if (text.compare(QStringLiteral("(null)"), Qt::CaseInsensitive) == 0) {
            a->set(object, QVariant::fromValue<QObject*>(nullptr));
            return;
        }
        // Text before the first dot names a top-level form; text without a dot is looked up in
        // ownerForm. A form or name that is not found gives nullptr, and that nullptr is assigned.
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        QObject* form = dot >= 0 ? findForm(text.left(dot)) : ownerForm;
        QObject* ref = form ? FindComponent(form, dot >= 0 ? text.mid(dot + 1) : text) : nullptr;
        // A reference of another class must never be assigned: leave the property alone.
        if (ref && !ref->metaObject()->inherits(a->refClass))
            return;
        a->set(object, QVariant::fromValue<QObject*>(ref));
        return;
    }
    // The current text is the default for a missing key. The store is read only when that text is
    // non-empty or the kind is String; otherwise text stays empty.
    const QString current = scalarText(*a, object);
    QString text;
    if (!current.isEmpty() || isStringKind(a->kind))
        text = store.read(section, key, current).trimmed();
    switch (a->kind) {
    case TPropKind::Integer:
    case TPropKind::Int64:
        a->set(object, QVariant(ExPropsCodec::TextToInteger(text)));
        break;
    case TPropKind::Char:
        // Only the first character of the text is used.
        if (!text.isEmpty())
            a->set(object, QVariant(text[0]));
        break;
    case TPropKind::Enumeration:
        // A name that TextToEnum does not resolve leaves the property unchanged; likewise an
        // unparseable float below.
        if (const auto ordinal = ExPropsCodec::TextToEnum(text, a->names))
            a->set(object, QVariant(*ordinal));
        break;
    case TPropKind::Float:
        if (const auto value = ExPropsCodec::TextToFloat(text))
            a->set(object, QVariant(*value));
        break;
    case TPropKind::String:
        a->set(object, QVariant(text));
        break;
    case TPropKind::Variant:
        a->set(object, QVariant(text));
        break;
    case TPropKind::Set:
        // TextToSet turns the stored set text back into bits through names.
        a->set(object, QVariant(ExPropsCodec::TextToSet(text, a->names)));
        break;
    case TPropKind::Strings:
    case TPropKind::Component:
        break;
    }
}

} // namespace ExProps
