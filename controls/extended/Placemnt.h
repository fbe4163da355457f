#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include "framework/SettingsStorage.h"
#include "toolkit/extended/AppUtils.h"

class QWidget;
class TExWindowHook;

// Form placement and property storage.
//
// A TFormPlacement (or TFormStorage) is made a child of its form. It restores the form's
// placement (and, for TFormStorage, the stored properties and values) on every show that the
// program makes (not on a restore from minimised), and saves them when the form agrees to close;
// FormDestroy() saves once more when nothing was saved since the last restore. A placement that
// was never restored never writes. All values are texts in section IniSection of the store: the
// SectionStorage handed in (SetStorage: the settings store's, which knows its file), else the INI
// file IniFileName. Values written (in order): FormVersion; with fpState or fpPosition Flags, ShowCmd,
// PixelsPerInch, MinMaxPos, MinMaxPos(WxH), NormPos, NormPos(WxH) and Visible ("1" only when
// saved from FormDestroy); then "<component>_<property>" per stored property and the stored
// values. Lists go to the sibling key "<section>.<component>_<property>" (Count, Item0...).
//
// The component watches its form with an event filter. The close save must follow the form's own
// decision, so the filter hands a Close event to the form itself and saves when it was accepted;
// event filters installed on the form before the component do not see Close events.

class TWinMinMaxInfo final {
public:
    enum Index {
        MaxPosLeft,
        MaxPosTop,
        MaxSizeHeight,
        MaxSizeWidth,
        MaxTrackHeight,
        MaxTrackWidth,
        MinTrackHeight,
        MinTrackWidth,
    };
    int value(Index index) const { return m_values[size_t(index)]; }
    void setValue(Index index, int value);
    // Copies the eight values.
    void assign(const TWinMinMaxInfo& other);
    // All eight are 0.
    bool isEmpty() const;
    // Told after each change.
    std::function<void()> onChange;

private:
    std::array<int, 8> m_values {};
};

class TFormPlacement : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormPlacement)

public:
    // form: the owning form (the component's parent). Options default to fpState | fpPosition.
    explicit TFormPlacement(QWidget* form);
    ~TFormPlacement() override;

    // Call once the form's constructor has built its components (resolves the stored properties,
    // applies the size limits). The first show calls it when the form did not.
    virtual void Loaded();
    // The form's teardown calls this while its components still exist: the destroy-save. A form
    // deleted through deleteLater() (free on close) gets it automatically.
    void FormDestroy();

    bool Active() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    const QString& IniFileName() const { return m_iniFileName; }
    void SetIniFileName(const QString& name) { m_iniFileName = name; }
    const QString& IniSection() const { return m_iniSection; }
    void SetIniSection(const QString& section) { m_iniSection = section; }
    AppUtils::TPlacementOptions Options() const { return m_options; }
    void SetOptions(AppUtils::TPlacementOptions options) { m_options = options; }
    // Where the values are kept instead of the INI file (nullptr: the INI file).
    SectionStorage* Storage() const { return m_storage.get(); }
    void SetStorage(std::shared_ptr<SectionStorage> storage) { m_storage = std::move(storage); }
    int Version() const { return m_version; }
    void SetVersion(int version) { m_version = version; }
    bool PreventResize() const { return m_preventResize; }
    void SetPreventResize(bool on);
    TWinMinMaxInfo& MinMaxInfo() { return m_minMaxInfo; }

    // The INI file and section actually used (defaults applied).
    QString EffectiveIniFileName() const;
    QString EffectiveIniSection() const;

    // Single reads and writes; they open the store for the call when none is open.
    QString ReadString(const QString& name, const QString& def) const
    {
        return ReadString(EffectiveIniSection(), name, def);
    }
    QString ReadString(const QString& section, const QString& name, const QString& def) const;
    void WriteString(const QString& name, const QString& value)
    {
        WriteString(EffectiveIniSection(), name, value);
    }
    void WriteString(const QString& section, const QString& name, const QString& value);
    int ReadInteger(const QString& name, int def) const;
    void WriteInteger(const QString& name, int value);
    void EraseSection(const QString& section);

    // The save step and the restore step (store opened around them).
    void SaveFormPlacement();
    void RestoreFormPlacement();
    // On an open store: the placement values (and, in TFormStorage, properties and values).
    virtual void SavePlacement();
    virtual void RestorePlacement();

    // The window's placement record as this component keeps it.
    const AppUtils::TWindowPlacement& Placement() const { return m_placement; }
    bool Restored() const { return m_restored; }
    bool Saved() const { return m_saved; }
    QWidget* Form() const { return m_form; }

    // Set on the main window's storage: true while the application counts as iconic (the main
    // window minimised or kept in the tray); the saved ShowCmd is then 2.
    std::function<bool()> ApplicationIconic;

signals:
    // After the placement values were written, within the same store; after they were read.
    void OnSavePlacement();
    void OnRestorePlacement();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool isLoaded() const { return m_loaded; }

private:
    class Store;
    class SectionsStore;
    class IniStore;
    struct StoreScope;

    void writePlacementValues();
    void readPlacementValues();
    void updatePlacement();
    void updateHook();
    void applySizeLimits();
    void recordNormal();
    void report(const std::exception_ptr& error) const;
    QString readPosition(const QString& name) const;
    std::unique_ptr<Store> openStore(bool readOnly) const;

    QPointer<QWidget> m_form;
    TExWindowHook* m_hook = nullptr;
    mutable Store* m_store = nullptr;
    AppUtils::TWindowPlacement m_placement;
    TWinMinMaxInfo m_minMaxInfo;
    QString m_iniFileName;
    QString m_iniSection;
    AppUtils::TPlacementOptions m_options = AppUtils::fpState | AppUtils::fpPosition;
    std::shared_ptr<SectionStorage> m_storage;
    int m_version = 0;
    bool m_active = true;
    bool m_preventResize = false;
    bool m_loaded = false;
    bool m_restored = false;
    bool m_saved = false;
    bool m_destroying = false;
    bool m_normalKnown = false;
    bool m_defaultMaximize = true;
};

// One value saved with the form: Name (empty: the section's unnamed value), Value, KeyString
// (XOR-and-hex obfuscation of the stored text; it protects nothing, never store a secret).
class TStoredValue final {
public:
    using ValueEvent = std::function<void(TStoredValue& item, QVariant& value)>;
    const QString& Name() const { return m_name; }
    QVariant Value;
    QString KeyString;
    ValueEvent OnSave;
    ValueEvent OnRestore;

private:
    friend class TStoredValues;
    QString m_name;
};

class TStoredValues final {
public:
    int Count() const { return int(m_items.size()); }
    TStoredValue& operator[](int index) { return *m_items[size_t(index)]; }
    // Adds an item; raises EDuplicateName ("String list does not allow duplicates") when the name
    // is taken (without regard to case).
    TStoredValue& Add(const QString& name);
    void SetName(int index, const QString& name);
    TStoredValue* Find(const QString& name);
    void Clear() { m_items.clear(); }

private:
    int indexOf(const QString& name) const;
    std::vector<std::unique_ptr<TStoredValue>> m_items;
};

class TFormStorage final : public TFormPlacement {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormStorage)

public:
    explicit TFormStorage(QWidget* form);
    ~TFormStorage() override;

    void Loaded() override;

    // "Component.Property" lines. Lines without both parts, or whose component is not on the
    // form, are dropped when resolved; a component that goes away takes its lines with it.
    QStringList StoredProps() const { return m_props; }
    void SetStoredProps(const QStringList& lines);
    TStoredValues& StoredValues() { return m_values; }

    void SavePlacement() override;
    void RestorePlacement() override;
    void SaveProperties();
    // Swallows every error; a property whose text does not fit keeps its value.
    void RestoreProperties();

private:
    void rewriteProps(bool resolve);
    void componentRemoved(QObject* component);
    QString readValue(const QString& section, const QString& name, const QString& def) const;

    QStringList m_props;
    QList<QObject*> m_objects; // per line; nullptr before resolving
    TStoredValues m_values;
};
