#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "toolkit/extended/IcoCore.h"

class TIconList;

// An icon: the bytes of its icon file, kept exactly as given, so that writing it reproduces them.
// An icon made from pixels is written by our own icon writer. No GUI; ClipIcon.h turns icons into
// pixmaps of their own size. An icon is a value; one held in a TIconList tells its list of a change
// (a copy belongs to no list).
class TIcon final {
public:
    TIcon() = default;
    TIcon(const TIcon& other)
        : m_data(other.m_data)
    {
    }
    TIcon& operator=(const TIcon& other)
    {
        Assign(other);
        return *this;
    }

    bool Empty() const { return m_data.empty(); }
    const std::vector<uint8_t>& Data() const { return m_data; }
    // Takes an icon file; raises EInvalidGraphic when its header or directory is not valid.
    void LoadFromBytes(const uint8_t* data, size_t size);
    std::vector<uint8_t> SaveToBytes() const { return m_data; }
    void Assign(const TIcon& source);
    void AssignBitmap(const ExGraph::Bitmap& bitmap);
    void Clear();

    // The image chosen for the screen (see IcoCore::ChooseEntry), as 32-bit pixels with alpha, or
    // composited onto background when one is given (then fully opaque).
    ExGraph::Bitmap ToBitmap(
        std::optional<ExGraph::Rgb> background = std::nullopt, int screenColors = 0) const;
    // Size of the chosen image; 0 x 0 when empty.
    int Width(int screenColors = 0) const;
    int Height(int screenColors = 0) const;

private:
    friend class TIconList;
    void changed();
    std::vector<uint8_t> m_data;
    TIconList* m_owner = nullptr;
};

// An owning list of icons; a slot may be empty. Its stored form ("Icons"), little-endian:
// int32 count, then per slot an int32 size (0 for an empty slot or icon) and that many bytes.
class TIconList final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TIconList)

public:
    explicit TIconList(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    void BeginUpdate() { ++m_updating; }
    void EndUpdate();
    void Changed();

    int Count() const { return int(m_icons.size()); }
    // The icon in a slot, nullptr for an empty one. Raises for an index outside the list.
    TIcon* Icons(int index) const;
    // An index equal to the count appends a slot; the slot's icon then copies icon.
    void Put(int index, const TIcon& icon);
    int Add(const TIcon& icon);
    // An icon from the program's resources (":/name"; the module is not used).
    int AddFromResource(const QString& module, const QString& name);
    void Insert(int index, const TIcon& icon);
    void InsertFromResource(int index, const QString& module, const QString& name);
    void Delete(int index);
    void Clear();
    void Exchange(int index1, int index2);
    void Move(int from, int to);
    int IndexOf(const TIcon* icon) const;
    void Assign(const TIconList& source);
    void Assign(const TIcon& icon);

    // Replaces the content with the stored form; on any error the list is left as it was and the
    // icons read so far are freed.
    void LoadFromStream(const uint8_t* data, size_t size);
    std::vector<uint8_t> SaveToStream() const;
    // Whether "Icons" is written: it differs from the ancestor's list, or without one, holds icons.
    bool NeedsStore(const TIconList* ancestor) const;

signals:
    // The list or one of its icons changed (once, at EndUpdate, after an update).
    void OnChange();

private:
    void checkIndex(int index, bool allowEnd = false) const;
    std::unique_ptr<TIcon> hooked(const TIcon& source);
    std::vector<std::unique_ptr<TIcon>> m_icons;
    int m_updating = 0;
};

// Reads an icon file from the program's resources; raises EResNotFound when there is none.
TIcon LoadIconResource(const QString& name);
