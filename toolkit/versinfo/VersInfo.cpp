/*
 * Loads an executable's version details from a Version::VersionSource into a default-keyed string
 * table and fixed version numbers, then pushes them to bound labels and an optional list view.
 * SetFilename, SetForceEXE and Loaded all go through ReadVersionInfo, which resets every cached
 * value before reading and ends in UpdateLabels. The setters for translation index, shown items
 * and bound displays only refresh the displays. Bound objects are held in QPointer, so a destroyed
 * label reads as null and is skipped.
 */
#include "toolkit/versinfo/VersInfo.h"

#include <QCoreApplication>
#include <QVariant>

namespace {

// Indexed by TVersionResources, so the order must match the enum; ItemName returns these.
const char* const kItemNames[TVersionInfoResource::vrCount] = {
    "CompanyName",
    "FileDescription",
    "FileVersion",
    "InternalName",
    "LegalCopyright",
    "LegalTrademarks",
    "OriginalFilename",
    "ProductName",
    "ProductVersion",
    "Comments",
    "BuildFlags",
};

// Same order as kItemNames; FillListView shows these as row captions.
const char* const kItemCaptions[TVersionInfoResource::vrCount] = {
    "Company Name",
    "File Description",
    "File Version",
    "Internal Name",
    "Legal Copyright",
    "Legal Trademarks",
    "Original Filename",
    "Product Name",
    "Product Version",
    "Comments",
    "Build Flags",
};

// Build flag names in bit order.
const char* const kFlagNames[] = { "Debug", "Info Inferred", "Patched", "Pre-Release", "Private", "Special" };

// Packs two 16-bit version parts into one 32-bit word, with hi in the upper half: high(2, 36)
// gives 131108.
quint32 high(quint16 hi, quint16 lo)
{
    return (quint32(hi) << 16) | lo;
}

// Writes through the dynamic "text" property, so any object with that property works; a null
// pointer (unbound or destroyed) is skipped.
void setText(QObject* label, const QString& text)
{
    if (label)
        label->setProperty("text", text);
}

} // namespace

// Stored text wins over the numbers. Otherwise each word splits into its upper and lower 16 bits,
// so a MostSignificant of 131108 gives "2.36" for the first two parts.
QString TVersionNumberInformation::GetAsString() const
{
    if (!Valid)
        return {};
    if (!Text.isEmpty())
        return Text;
    return QStringLiteral("%1.%2.%3.%4")
        .arg(MostSignificant >> 16)
        .arg(MostSignificant & 0xffff)
        .arg(LeastSignificant >> 16)
        .arg(LeastSignificant & 0xffff);
}

TVersionInfoResource::TVersionInfoResource(QObject* parent, std::shared_ptr<Version::VersionSource> source)
    : QObject(parent)
    , m_source(std::move(source))
{
}

QString TVersionInfoResource::ItemName(int index)
{
    return index >= 0 && index < vrCount ? QLatin1String(kItemNames[index]) : QString();
}

QString TVersionInfoResource::ItemCaption(int index)
{
    return index >= 0 && index < vrCount ? QLatin1String(kItemCaptions[index]) : QString();
}

void TVersionInfoResource::SetFilename(const QString& filename)
{
    m_filename = filename;
    ReadVersionInfo();
}

void TVersionInfoResource::SetForceEXE(bool force)
{
    if (m_forceExe == force)
        return;
    m_forceExe = force;
    ReadVersionInfo();
}

void TVersionInfoResource::SetTranslationIndex(int index)
{
    // An out-of-range index falls back to 0. ReadVersionInfo fills no translations, so any index
    // becomes 0 here.
    m_translationIndex = index >= 0 && index < m_translations.size() ? index : 0;
    UpdateLabels();
}

void TVersionInfoResource::SetShowResource(quint32 bits)
{
    // Bits above vrBuildFlags are masked off, so the value stays within 0..2047.
    m_showResource = bits & kAllResources;
    UpdateLabels();
}

QString TVersionInfoResource::GetResourceFilename() const
{
    // The module is always the program itself here, so ForceEXE changes nothing.
    if (!m_filename.isEmpty())
        return m_filename;
    return QCoreApplication::applicationFilePath();
}

void TVersionInfoResource::ReadVersionInfo()
{
    m_translations.clear();
    m_strings.clear();
    m_fixed = {};
    m_fileVersion = {};
    m_productVersion = {};
    // The list was just cleared, so any nonzero index is reset to 0 here.
    if (m_translationIndex >= m_translations.size())
        m_translationIndex = 0;
    // A null source reads as a default VersionData.
    const Version::VersionData d = m_source ? m_source->read(GetResourceFilename()) : Version::VersionData {};
    if (d.found) {
        // No language list exists for these sources: the items live under the default key, which
        // is the key a look-up uses when the list is empty.
        auto& table = m_strings[QLatin1String(kDefaultTranslation)];
        // Only items 0..9 are copied: BuildFlags is computed from FileFlags by GetBuildFlags, not
        // stored.
        for (int i = 0; i < vrBuildFlags; ++i)
            table[size_t(i)] = d.items[size_t(i)];
        m_fixed.FileVersionMS = high(d.fileVersion[0], d.fileVersion[1]);
        m_fixed.FileVersionLS = high(d.fileVersion[2], d.fileVersion[3]);
        m_fixed.ProductVersionMS = high(d.productVersion[0], d.productVersion[1]);
        m_fixed.ProductVersionLS = high(d.productVersion[2], d.productVersion[3]);
        m_fixed.FileFlags = d.flags;
        // Valid is set on every found read. The item text, when not empty, later stands for the
        // numbers in GetAsString.
        m_fileVersion = { true, m_fixed.FileVersionMS, m_fixed.FileVersionLS, GetVersionItem(vrFileVersion) };
        m_productVersion
            = { true, m_fixed.ProductVersionMS, m_fixed.ProductVersionLS, GetVersionItem(vrProductVersion) };
    }
    UpdateLabels();
}

QString TVersionInfoResource::GetVersionItem(int index) const
{
    if (index < 0 || index >= vrCount)
        return {};
    if (index == vrBuildFlags)
        return GetBuildFlags();
    // With no translations the default key is used, which is where ReadVersionInfo stored the
    // items. A missing table, as after a read that found nothing, gives an empty string.
    const QString key = m_translations.isEmpty() ? QLatin1String(kDefaultTranslation)
                                                 : m_translations.value(m_translationIndex);
    const auto it = m_strings.constFind(key);
    return it == m_strings.cend() ? QString() : (*it)[size_t(index)];
}

QString TVersionInfoResource::GetBuildFlags() const
{
    QStringList names;
    // Each set bit among the first six names one flag, joined in bit order: FileFlags 9 (bits 0
    // and 3) gives "Debug, Pre-Release". Higher bits are ignored.
    for (size_t bit = 0; bit < std::size(kFlagNames); ++bit)
        if (m_fixed.FileFlags & (1u << bit))
            names << QLatin1String(kFlagNames[bit]);
    return names.join(QStringLiteral(", "));
}

void TVersionInfoResource::UpdateLabels()
{
    setText(m_versionLabel, m_fileVersion.GetAsString());
    setText(m_copyrightLabel, GetVersionItem(vrLegalCopyright));
    setText(m_productLabel, GetVersionItem(vrProductName));
    setText(m_descriptionLabel, GetVersionItem(vrFileDescription));
    // The list is only refilled while a view is bound.
    if (m_listView)
        FillListView();
}

void TVersionInfoResource::FillListView()
{
    // A bound object that does not implement TVersionListTarget is left untouched.
    auto* view = qobject_cast<TVersionListTarget*>(m_listView.data());
    if (!view)
        return;
    view->versionListReset({ QStringLiteral("Resource"), QStringLiteral("Value") });
    struct Row {
        int item;
        QString value;
    };
    // Rows follow this display order, not the enum order. The two version rows use the formatted
    // numbers rather than the raw item text.
    const Row rows[] = {
        { vrProductName, GetVersionItem(vrProductName) },
        { vrProductVersion, m_productVersion.GetAsString() },
        { vrCompanyName, GetVersionItem(vrCompanyName) },
        { vrLegalCopyright, GetVersionItem(vrLegalCopyright) },
        { vrLegalTrademarks, GetVersionItem(vrLegalTrademarks) },
        { vrFileDescription, GetVersionItem(vrFileDescription) },
        { vrFileVersion, m_fileVersion.GetAsString() },
        { vrInternalName, GetVersionItem(vrInternalName) },
        { vrOriginalFilename, GetVersionItem(vrOriginalFilename) },
        { vrBuildFlags, GetBuildFlags() },
        { vrComments, GetVersionItem(vrComments) },
    };
    // A row appears only when its bit is in ShowResource and it has a value. Binding the version
    // label clears bit 2, so ShowResource 2047 becomes 2043 and the File Version row is dropped.
    for (const Row& r : rows)
        if ((m_showResource & (1u << r.item)) && !r.value.isEmpty())
            view->versionListAdd(ItemCaption(r.item), r.value);
    view->versionListDone();
}

void TVersionInfoResource::bindLabel(QPointer<QObject>& slot, QObject* label, int item)
{
    slot = label;
    // A null label clears the slot but leaves its bit as it was. A cleared bit comes back only
    // through SetShowResource.
    if (label)
        m_showResource &= ~(1u << item);
    UpdateLabels();
}

void TVersionInfoResource::SetVersionLabel(QObject* label)
{
    bindLabel(m_versionLabel, label, vrFileVersion);
}

void TVersionInfoResource::SetCopyrightLabel(QObject* label)
{
    bindLabel(m_copyrightLabel, label, vrLegalCopyright);
}

void TVersionInfoResource::SetProductLabel(QObject* label)
{
    bindLabel(m_productLabel, label, vrProductName);
}

void TVersionInfoResource::SetDescriptionLabel(QObject* label)
{
    bindLabel(m_descriptionLabel, label, vrFileDescription);
}

void TVersionInfoResource::SetVersionListView(QObject* view)
{
    m_listView = view;
    UpdateLabels();
}
