#pragma once

#include <array>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "platform/VersionSource.h"

// The file version reader: fixed version numbers, build flags, translations and the standard string
// items of an executable's version details, with optional labels and a list view that show them.
// On this system the details come from Version::VersionSource (package note, then dpkg).

// The fixed version block of the loaded details.
struct TFixedFileVersionInfo {
    quint32 FileVersionMS = 0; // high word: major, low word: minor
    quint32 FileVersionLS = 0; // high word: release, low word: build
    quint32 ProductVersionMS = 0;
    quint32 ProductVersionLS = 0;
    quint32 FileFlags = 0; // bit 0 Debug .. bit 5 Special (Version::Flag)
};

// A four-part version number and the text that stands for it when not empty.
class TVersionNumberInformation final {
public:
    bool Valid = false;
    quint32 MostSignificant = 0;
    quint32 LeastSignificant = 0;
    QString Text;

    // Empty when invalid; the text when set; else "%d.%d.%d.%d".
    QString GetAsString() const;
};

// A list view that can show the items: implemented by the widget layer (TVersionListView).
class TVersionListTarget {
public:
    virtual ~TVersionListTarget() = default;
    // Clears the view and sets it up: report style, read-only, no column clicks, these columns.
    virtual void versionListReset(const QStringList& columns) = 0;
    virtual void versionListAdd(const QString& caption, const QString& value) = 0;
    // Sizes each column to its contents.
    virtual void versionListDone() = 0;
};
#define TVersionListTarget_iid "Quorvel.TVersionListTarget"
Q_DECLARE_INTERFACE(TVersionListTarget, TVersionListTarget_iid)

class TVersionInfoResource : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVersionInfoResource)
public:
    // Item indexes; 10 (BuildFlags) is computed, not read.
    enum TVersionResources {
        vrCompanyName,
        vrFileDescription,
        vrFileVersion,
        vrInternalName,
        vrLegalCopyright,
        vrLegalTrademarks,
        vrOriginalFilename,
        vrProductName,
        vrProductVersion,
        vrComments,
        vrBuildFlags,
        vrCount
    };
    static constexpr quint32 kAllResources = (1u << vrCount) - 1; // 2047
    static constexpr auto kDefaultTranslation = "040904E4";

    explicit TVersionInfoResource(
        QObject* parent = nullptr, std::shared_ptr<Version::VersionSource> source = Version::defaultSource());

    QString Filename() const { return m_filename; }
    // Stores the name and reloads.
    void SetFilename(const QString& filename);
    bool ForceEXE() const { return m_forceExe; }
    void SetForceEXE(bool force);
    QString Version() const { return QStringLiteral("TVersionInfoResource v2.36"); }
    // Reloads as a component created from a stored form does after loading.
    void Loaded() { ReadVersionInfo(); }

    // Item `index` (0..10); empty outside that range or when there is no such text.
    QString GetVersionItem(int index) const;
    QStringList GetTranslations() const { return m_translations; }
    int TranslationIndex() const { return m_translationIndex; }
    void SetTranslationIndex(int index);
    const TVersionNumberInformation& FileVersion() const { return m_fileVersion; }
    const TVersionNumberInformation& ProductVersion() const { return m_productVersion; }
    const TFixedFileVersionInfo& FixedFileInfo() const { return m_fixed; }

    quint32 ShowResource() const { return m_showResource; }
    void SetShowResource(quint32 bits);

    // Bound displays. A label is any object with a "text" property (a QLabel); the list view must
    // implement TVersionListTarget. Binding a label takes its item out of ShowResource. A bound
    // object that is destroyed is unbound.
    void SetVersionLabel(QObject* label);
    void SetCopyrightLabel(QObject* label);
    void SetProductLabel(QObject* label);
    void SetDescriptionLabel(QObject* label);
    void SetVersionListView(QObject* view);

    static QString ItemName(int index); // "CompanyName"
    static QString ItemCaption(int index); // "Company Name"

    virtual QString GetResourceFilename() const;
    virtual void UpdateLabels();
    virtual void FillListView();
    virtual QString GetBuildFlags() const;
    virtual void ReadVersionInfo();

private:
    void bindLabel(QPointer<QObject>& slot, QObject* label, int item);

    std::shared_ptr<Version::VersionSource> m_source;
    QString m_filename;
    bool m_forceExe = false;
    QStringList m_translations;
    int m_translationIndex = 0;
    // String tables by translation key; this system stores every item under the default key.
    QHash<QString, std::array<QString, vrBuildFlags>> m_strings;
    TFixedFileVersionInfo m_fixed;
    TVersionNumberInformation m_fileVersion;
    TVersionNumberInformation m_productVersion;
    quint32 m_showResource = kAllResources;
    QPointer<QObject> m_versionLabel;
    QPointer<QObject> m_copyrightLabel;
    QPointer<QObject> m_productLabel;
    QPointer<QObject> m_descriptionLabel;
    QPointer<QObject> m_listView;
};
