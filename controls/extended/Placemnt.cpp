/*
 * Saves a form's window placement and its focused control to a section store or an INI file, and
 * restores them, driven by an event filter on the form. A non-spontaneous Show runs Loaded once
 * and, while active, restores. An accepted Close saves, and so does deferred deletion through
 * FormDestroy. Move and resize events keep the last normal geometry, so a maximised or minimised
 * window still stores the rectangle it returns to. Each read or write opens a store through
 * StoreScope unless an outer operation already holds one, so a whole save or restore shares one
 * store and its writes land together.
 */
#include "controls/extended/Placemnt.h"

#include <exception>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include "controls/extended/ExHook.h"
#include "controls/extended/PlacemntInternal.h"
#include "framework/Exceptions.h"
#include "framework/IniFile.h"
#include "framework/widgets/Application.h"
#include "platform/Paths.h"

using namespace AppUtils;
using namespace PlacemntInternal;

// ---- stores ----

class TFormPlacement::Store {
public:
    virtual ~Store() = default;
    virtual QString read(const QString& section, const QString& name, const QString& def) = 0;
    virtual void write(const QString& section, const QString& name, const QString& value) = 0;
    virtual void erase(const QString& section) = 0;
};

// The storage handed in (the settings store's). A save is one hold of its writes, written to the
// file once when the store closes.
class TFormPlacement::SectionsStore final : public Store {
public:
    SectionsStore(SectionStorage& storage, bool readOnly)
        : m_storage(storage)
    {
        if (!readOnly)
            m_hold = storage.holdWrites();
    }
    QString read(const QString& section, const QString& name, const QString& def) override
    {
        return m_storage.readString(section, name, def);
    }
    void write(const QString& section, const QString& name, const QString& value) override
    {
        m_storage.writeString(section, name, value);
    }
    void erase(const QString& section) override { m_storage.eraseSection(section); }

private:
    SectionStorage& m_storage;
    std::unique_ptr<SectionStorage::WriteHold> m_hold;
};

// The INI store, with the profile rule for quotes: one pair of surrounding quotes is stripped on
// read, and a text that begins and ends with the same quote gets one more pair of double quotes.
class TFormPlacement::IniStore final : public Store {
public:
    explicit IniStore(const QString& fileName)
        : m_file(fileName)
    {
    }
    // Writes reach the file only here, and only after a write or an erase, so a store used only
    // for reading leaves the file untouched.
    ~IniStore() override
    {
        if (m_dirty)
            m_file.updateFile();
    }
    // A missing key returns def as given, so a default that itself looks quoted is not stripped.
    QString read(const QString& section, const QString& name, const QString& def) override
    {
        if (!m_file.valueExists(section, name))
            return def;
        QString text = m_file.readString(section, name, def);
        if (quoted(text))
            text = text.mid(1, text.size() - 2);
        return text;
    }
    void write(const QString& section, const QString& name, const QString& value) override
    {
        m_file.writeString(
            section, name, quoted(value) ? QLatin1Char('"') + value + QLatin1Char('"') : value);
        m_dirty = true;
    }
    void erase(const QString& section) override
    {
        m_file.eraseSection(section);
        m_dirty = true;
    }

private:
    // For example, "abc" with its quotes is written as ""abc"" and read back as "abc" with its
    // quotes; 'x' is written as "'x'". A lone quote, or a text like a'b, is left as it is.
    static bool quoted(const QString& text)
    {
        return text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'')
            && text.back() == text.front();
    }
    IniFile m_file;
    bool m_dirty = false;
};

// Opens the store for one operation unless one is open already.
struct TFormPlacement::StoreScope {
    // The first scope of a nested operation opens and owns the store, and inner scopes reuse it.
    // So every WriteInteger call inside SaveFormPlacement shares that one writable store.
    StoreScope(const TFormPlacement* owner, bool readOnly)
        : m_owner(owner)
    {
        if (!owner->m_store) {
            m_own = owner->openStore(readOnly);
            owner->m_store = m_own.get();
        }
    }
    // Only the owning scope clears m_store. Its unique_ptr then destroys the store, which writes
    // the INI file or releases the write hold.
    ~StoreScope()
    {
        if (m_own)
            m_owner->m_store = nullptr;
    }
    StoreScope(const StoreScope&) = delete;
    StoreScope& operator=(const StoreScope&) = delete;
    const TFormPlacement* m_owner;
    std::unique_ptr<Store> m_own;
};

// ---- TWinMinMaxInfo ----

void TWinMinMaxInfo::setValue(Index index, int value)
{
    // Writing a value equal to the stored one raises no onChange.
    if (m_values[size_t(index)] == value)
        return;
    m_values[size_t(index)] = value;
    if (onChange)
        onChange();
}

// Unlike setValue, assign raises onChange even when nothing differs.
void TWinMinMaxInfo::assign(const TWinMinMaxInfo& other)
{
    m_values = other.m_values;
    if (onChange)
        onChange();
}

bool TWinMinMaxInfo::isEmpty() const
{
    for (int v : m_values) {
        if (v != 0)
            return false;
    }
    return true;
}

// ---- TFormPlacement ----

namespace {

QString exeBaseName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace

// The hook starts inactive, and its after-message callback reapplies the size limits on Show and
// Polish. Recording the geometry now gives a normal rectangle even if the form never moves.
TFormPlacement::TFormPlacement(QWidget* form)
    : QObject(form)
    , m_form(form)
    , m_hook(new TExWindowHook(this))
{
    m_hook->SetActive(false);
    m_hook->AfterMessage = [this](TExWindowHook*, QEvent* e, bool&, bool&) {
        if (e->type() == QEvent::Show || e->type() == QEvent::Polish)
            applySizeLimits();
    };
    // A change to the size limits updates the placement at once, but reaches the window and the
    // hook only after Loaded.
    m_minMaxInfo.onChange = [this] {
        updatePlacement();
        if (m_loaded) {
            applySizeLimits();
            updateHook();
        }
    };
    if (form) {
        form->installEventFilter(this);
        recordNormal();
    }
}

TFormPlacement::~TFormPlacement()
{
    if (m_form)
        m_form->removeEventFilter(this);
}

void TFormPlacement::Loaded()
{
    m_loaded = true;
    applySizeLimits();
    updateHook();
}

// EAbort is dropped silently. Any other exception becomes a message for the TApplication handler,
// or a qWarning when the application is not a TApplication.
void TFormPlacement::report(const std::exception_ptr& error) const
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return;
    } catch (const Exception& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown exception");
    }
    if (auto* app = qobject_cast<TApplication*>(QCoreApplication::instance()))
        app->handleException(message);
    else
        qWarning("Form placement: %s", qUtf8Printable(message));
}

bool TFormPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_form.data())
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // Only the program's own shows restore (not a restore from minimised); QShowEvent comes
        // before the window is mapped, so the placement lands before anything is seen.
        if (!event->spontaneous()) {
            // The first show by the program stands in for Loaded when nothing called it before.
            if (!m_loaded)
                Loaded();
            if (m_active) {
                try {
                    RestoreFormPlacement();
                } catch (...) {
                    report(std::current_exception());
                }
            }
        }
        break;
    case QEvent::Close: {
        // The form decides first; the save follows only when it agreed to close.
        QPointer<QWidget> form = m_form;
        // The form handles Close itself here, and the QPointer notices if that deletes the form.
        // Returning true keeps Qt from delivering the event a second time.
        static_cast<QObject*>(form.data())->event(event);
        if (form && event->isAccepted() && m_active && form->windowHandle()) {
            try {
                SaveFormPlacement();
            } catch (...) {
                report(std::current_exception());
            }
        }
        return true;
    }
    case QEvent::DeferredDelete:
        // Deletion saves the placement before the form goes, unless a close already saved it.
        FormDestroy();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        recordNormal();
        break;
    case QEvent::WindowStateChange: {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const Qt::WindowStates now = m_form->windowState();
        // Flags become 2 only when the window is minimised from the maximised state; every other
        // state change sets them to 0.
        if (now & Qt::WindowMinimized)
            m_placement.flags = (change->oldState() & Qt::WindowMaximized) ? 2 : 0;
        else
            m_placement.flags = 0;
        break;
    }
    default:
        break;
    }
    return false;
}

// Geometry is taken only in the plain state, so m_placement.normal keeps the last rectangle that
// was neither maximised, minimised nor full screen.
void TFormPlacement::recordNormal()
{
    if (!m_form
        || (m_form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    m_placement.normal = QRect(m_form->pos(), m_form->size());
    m_normalKnown = true;
}

void TFormPlacement::FormDestroy()
{
    // m_destroying keeps this from running twice. It is set before saving, so SavePlacement
    // already sees the form as being destroyed.
    if (m_destroying)
        return;
    if (m_active && !m_saved) {
        m_destroying = true;
        try {
            SaveFormPlacement();
        } catch (...) {
            report(std::current_exception());
        }
    }
    m_destroying = true;
    if (m_form)
        m_form->removeEventFilter(this);
    m_hook->SetActive(false);
}

// By default the name is the executable's complete base name plus .INI, so tool.v2.exe gives
// tool.v2.INI.
QString TFormPlacement::EffectiveIniFileName() const
{
    if (!m_iniFileName.isEmpty())
        return m_iniFileName;
    return exeBaseName() + QStringLiteral(".INI");
}

QString TFormPlacement::EffectiveIniSection() const
{
    if (!m_iniSection.isEmpty())
        return m_iniSection;
    // The default section is the form's class name, and it is empty when there is no form.
    return m_form ? QString::fromLatin1(m_form->metaObject()->className()) : QString();
}

std::unique_ptr<TFormPlacement::Store> TFormPlacement::openStore(bool readOnly) const
{
    // A given storage takes precedence over the INI file. A relative INI name is prefixed with the
    // executable's directory.
    if (m_storage)
        return std::make_unique<SectionsStore>(*m_storage, readOnly);
    QString file = EffectiveIniFileName();
    if (QFileInfo(file).isRelative())
        file = Paths::ExeDir() + file;
    return std::make_unique<IniStore>(file);
}

QString TFormPlacement::ReadString(const QString& section, const QString& name, const QString& def) const
{
    StoreScope scope(this, true);
    return m_store->read(section, name, def);
}

void TFormPlacement::WriteString(const QString& section, const QString& name, const QString& value)
{
    StoreScope scope(this, false);
    m_store->write(section, name, value);
}

// The stored text is trimmed and parsed in base 10: " 12 " gives 12, while "12px" or an empty
// value gives def.
int TFormPlacement::ReadInteger(const QString& name, int def) const
{
    bool ok = false;
    const int value = ReadString(name, QString::number(def)).trimmed().toInt(&ok, 10);
    return ok ? value : def;
}

void TFormPlacement::WriteInteger(const QString& name, int value)
{
    WriteString(name, QString::number(value));
}

void TFormPlacement::EraseSection(const QString& section)
{
    StoreScope scope(this, false);
    m_store->erase(section);
}

void TFormPlacement::SaveFormPlacement()
{
    if (m_active && !m_restored)
        return; // never restored: never overwrite the store
    StoreScope scope(this, false);
    WriteInteger(QStringLiteral("FormVersion"), m_version);
    SavePlacement();
    emit OnSavePlacement();
    m_saved = true;
}

void TFormPlacement::RestoreFormPlacement()
{
    // Clearing m_saved lets FormDestroy save again after this restore.
    m_saved = false;
    {
        StoreScope scope(this, true);
        // A missing FormVersion reads as 0. So with m_version 0 an empty store still restores, and
        // with m_version 1 a store written at version 0 is skipped.
        if (ReadInteger(QStringLiteral("FormVersion"), 0) >= m_version) {
            RestorePlacement();
            m_restored = true;
            emit OnRestorePlacement();
            if ((m_options & fpActiveControl) && m_form) {
                const QString name = ReadString(QStringLiteral("ActiveControl"), QString());
                // The first child whose name matches, ignoring case, and that is focusable and
                // enabled takes focus. An empty stored name matches no child.
                for (QWidget* child : m_form->findChildren<QWidget*>()) {
                    if (!name.isEmpty() && child->objectName().compare(name, Qt::CaseInsensitive) == 0
                        && child->focusPolicy() != Qt::NoFocus && child->isEnabled()) {
                        child->setFocus();
                        break;
                    }
                }
            }
        }
        // This is set even when the stored version was too old, so a later save may overwrite the
        // old values.
        m_restored = true;
    }
    updatePlacement();
}

void TFormPlacement::SavePlacement()
{
    if (!m_form)
        return;
    if (m_options & (fpState | fpPosition)) {
        writePlacementValues();
        WriteString(QStringLiteral("Visible"), m_destroying ? QStringLiteral("1") : QStringLiteral("0"));
    }
    if (m_options & fpActiveControl) {
        // Only a named focus widget is written, so an unnamed one leaves the earlier ActiveControl
        // entry in place.
        if (QWidget* focus = m_form->focusWidget(); focus && !focus->objectName().isEmpty())
            WriteString(QStringLiteral("ActiveControl"), focus->objectName());
    }
}

void TFormPlacement::RestorePlacement()
{
    if (m_form)
        readPlacementValues();
}

void TFormPlacement::writePlacementValues()
{
    // A normal rectangle that is still unknown is taken now, but only if the window is in the
    // plain state.
    if (!m_normalKnown)
        recordNormal();
    const Qt::WindowStates state = m_form->windowState();
    // ShowCmd is 2 when the window is minimised, 3 when it is maximised and 1 otherwise.
    // ApplicationIconic, when it is set and returns true, forces 2.
    m_placement.showCmd = (state & Qt::WindowMinimized) ? 2 : (state & Qt::WindowMaximized) ? 3 : 1;
    if (ApplicationIconic && ApplicationIconic())
        m_placement.showCmd = 2;
    const TWindowPlacement& p = m_placement;
    const QString suffix = resolution();
    // NormPos stores right as left plus width and bottom as top plus height, so position (100, 50)
    // with size 640 x 480 gives 100, 50, 740, 530.
    const QString minMax = FormatPosition(p.minPos.x(), p.minPos.y(), p.maxPos.x(), p.maxPos.y());
    const QString norm = FormatPosition(p.normal.left(), p.normal.top(), p.normal.left() + p.normal.width(),
        p.normal.top() + p.normal.height());
    WriteInteger(QStringLiteral("Flags"), p.flags);
    WriteInteger(QStringLiteral("ShowCmd"), p.showCmd);
    WriteInteger(QStringLiteral("PixelsPerInch"), screenPixelsPerInch());
    WriteString(QStringLiteral("MinMaxPos"), minMax);
    // Each position is written under its plain key and again under the key with the resolution
    // suffix.
    WriteString(QStringLiteral("MinMaxPos") + suffix, minMax);
    WriteString(QStringLiteral("NormPos"), norm);
    WriteString(QStringLiteral("NormPos") + suffix, norm);
}
