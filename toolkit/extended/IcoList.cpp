/*
 * Keeps icons as raw icon-file bytes, and an owning list of them that reports changes. A TIcon
 * checks its bytes with IcoCore::ParseDirectory when they are loaded. It parses the directory
 * again whenever a size or bitmap is asked for, so nothing decoded is cached. Each icon placed in
 * a TIconList is a new copy whose m_owner points back at the list. Edits to that copy call the
 * list's Changed, which emits OnChange unless a BeginUpdate/EndUpdate pair is open. SaveToStream
 * and LoadFromStream write and read the list's stored form.
 */
#include "toolkit/extended/IcoList.h"

#include <QFile>

#include "toolkit/extended/CtlUtilsCore.h"

// Icons.

void TIcon::LoadFromBytes(const uint8_t* data, size_t size)
{
    // Parsing comes first, so bytes that are not a valid icon raise before m_data is touched, and
    // the icon keeps its old content.
    IcoCore::ParseDirectory(data, size); // raises when not an icon file
    m_data.assign(data, data + size);
    changed();
}

void TIcon::Assign(const TIcon& source)
{
    // Self-assignment returns early and sends no change notification.
    if (&source == this)
        return;
    m_data = source.m_data;
    changed();
}

void TIcon::AssignBitmap(const ExGraph::Bitmap& bitmap)
{
    m_data = IcoCore::WriteIco(bitmap);
    changed();
}

void TIcon::Clear()
{
    m_data.clear();
    changed();
}

// Only icons held by a list have an owner; changes to a free TIcon notify nobody.
void TIcon::changed()
{
    if (m_owner)
        m_owner->Changed();
}

ExGraph::Bitmap TIcon::ToBitmap(std::optional<ExGraph::Rgb> background, int screenColors) const
{
    if (Empty())
        return {};
    const IcoCore::Directory dir = IcoCore::ParseDirectory(m_data.data(), m_data.size());
    // The entry chosen for screenColors decides which image of the freshly parsed directory is
    // decoded.
    const int chosen = IcoCore::ChooseEntry(dir.entries, screenColors);
    ExGraph::Bitmap b = IcoCore::DecodeEntry(m_data.data(), m_data.size(), dir.entries[size_t(chosen)]);
    if (background) {
        const ExGraph::Rgb bg = *background;
        for (ExGraph::Rgb& c : b.pixels) {
            // Alpha sits in the top byte. mix blends with rounding: fg 200 over a black background
            // at alpha 128 gives (200*128 + 0 + 127) / 255 = 100. Alpha 255 returns fg unchanged
            // and alpha 0 returns the background.
            const int a = int(c >> 24);
            auto mix = [a](int fg, int back) { return (fg * a + back * (255 - a) + 127) / 255; };
            c = ExGraph::MakeRgb(mix(ExGraph::RedOf(c), ExGraph::RedOf(bg)),
                mix(ExGraph::GreenOf(c), ExGraph::GreenOf(bg)), mix(ExGraph::BlueOf(c), ExGraph::BlueOf(bg)));
        }
        // Composited pixels are opaque, so the result is marked 24-bit.
        b.format = ExGraph::pf24bit;
    }
    return b;
}

int TIcon::Width(int screenColors) const
{
    if (Empty())
        return 0;
    const IcoCore::Directory dir = IcoCore::ParseDirectory(m_data.data(), m_data.size());
    return dir.entries[size_t(IcoCore::ChooseEntry(dir.entries, screenColors))].width;
}

int TIcon::Height(int screenColors) const
{
    if (Empty())
        return 0;
    const IcoCore::Directory dir = IcoCore::ParseDirectory(m_data.data(), m_data.size());
    return dir.entries[size_t(IcoCore::ChooseEntry(dir.entries, screenColors))].height;
}

TIcon LoadIconResource(const QString& name)
{
    // A name without a leading ':' is looked up under ':/', so "app.ico" opens ":/app.ico".
    QFile file(name.startsWith(QLatin1Char(':')) ? name : QStringLiteral(":/") + name);
    if (!file.open(QIODevice::ReadOnly))
        CtlUtils::ResourceNotFound(name);
    const QByteArray bytes = file.readAll();
    TIcon icon;
    icon.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    return icon;
}

// Icon lists.

void TIconList::EndUpdate()
{
    // The count never goes below zero on an unmatched EndUpdate. Only the call that closes the
    // outermost update sends the single pending notification.
    if (m_updating > 0 && --m_updating == 0)
        Changed();
}

void TIconList::Changed()
{
    if (m_updating == 0)
        emit OnChange();
}

void TIconList::checkIndex(int index, bool allowEnd) const
{
    // allowEnd accepts index == Count(), the append position used by Put and Insert.
    if (index < 0 || index > Count() || (index == Count() && !allowEnd))
        throw EInvalidOperation(QStringLiteral("List index out of bounds (%1)").arg(index));
}

TIcon* TIconList::Icons(int index) const
{
    checkIndex(index);
    // The list keeps ownership; the pointer stays valid until the slot is deleted or the list is
    // cleared, assigned or loaded.
    return m_icons[size_t(index)].get();
}

std::unique_ptr<TIcon> TIconList::hooked(const TIcon& source)
{
    auto icon = std::make_unique<TIcon>();
    icon->Assign(source);
    // The owner is set after Assign, so copying in does not notify the list; the caller then sends
    // one Changed itself.
    icon->m_owner = this;
    return icon;
}

void TIconList::Put(int index, const TIcon& icon)
{
    checkIndex(index, true);
    if (index == Count())
        m_icons.emplace_back();
    // An empty slot, or the one just appended, gets a new owned copy. An occupied slot is
    // overwritten in place, so pointers to that icon stay valid.
    if (!m_icons[size_t(index)])
        m_icons[size_t(index)] = hooked(icon);
    else
        m_icons[size_t(index)]->Assign(icon);
    Changed();
}

int TIconList::Add(const TIcon& icon)
{
    m_icons.push_back(hooked(icon));
    Changed();
    return Count() - 1;
}

int TIconList::AddFromResource(const QString&, const QString& name)
{
    return Add(LoadIconResource(name));
}

void TIconList::Insert(int index, const TIcon& icon)
{
    checkIndex(index, true);
    m_icons.insert(m_icons.begin() + index, hooked(icon));
    Changed();
}

void TIconList::InsertFromResource(int index, const QString&, const QString& name)
{
    Insert(index, LoadIconResource(name));
}

void TIconList::Delete(int index)
{
    checkIndex(index);
    if (m_icons[size_t(index)])
        m_icons[size_t(index)]->m_owner = nullptr;
    m_icons.erase(m_icons.begin() + index);
    Changed();
}

void TIconList::Clear()
{
    BeginUpdate();
    // Deleting from the end keeps each remaining index valid, and the update bracket folds all the
    // deletions into one OnChange.
    for (int i = Count() - 1; i >= 0; --i)
        Delete(i);
    EndUpdate();
}

void TIconList::Exchange(int index1, int index2)
{
    checkIndex(index1);
    checkIndex(index2);
    std::swap(m_icons[size_t(index1)], m_icons[size_t(index2)]);
    Changed();
}

void TIconList::Move(int from, int to)
{
    checkIndex(from);
    checkIndex(to);
    if (from == to)
        return;
    // After the erase, inserting at to leaves the icon at final index to: moving 0 to 2 in [A,B,C]
    // gives [B,C,A].
    auto icon = std::move(m_icons[size_t(from)]);
    m_icons.erase(m_icons.begin() + from);
    m_icons.insert(m_icons.begin() + to, std::move(icon));
    Changed();
}

int TIconList::IndexOf(const TIcon* icon) const
{
    for (size_t i = 0; i < m_icons.size(); ++i)
        if (m_icons[i].get() == icon)
            return int(i);
    return -1;
}

void TIconList::Assign(const TIconList& source)
{
    if (&source == this)
        return;
    BeginUpdate();
    Clear();
    // Empty slots of the source stay empty; every icon is copied and hooked to this list.
    for (const auto& icon : source.m_icons) {
        if (icon)
            m_icons.push_back(hooked(*icon));
        else
            m_icons.emplace_back();
    }
    Changed();
    EndUpdate();
}

void TIconList::Assign(const TIcon& icon)
{
    BeginUpdate();
    Clear();
    Add(icon);
    EndUpdate();
}

namespace {

int32_t le32(const uint8_t* p)
{
    // Bytes 01 00 00 00 give 1. The top byte lands in the sign bit, so values above 0x7FFFFFFF
    // read as negative and are rejected by the callers' checks.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

[[noreturn]] void readError()
{
    throw ExGraph::EReadError(QStringLiteral("Stream read error"));
}

} // namespace

void TIconList::LoadFromStream(const uint8_t* data, size_t size)
{
    if (size < 4)
        readError();
    const int32_t count = le32(data);
    // With 12 bytes at most (12 - 4) / 4 = 2 slots can fit, so a count of 3 is rejected before
    // anything is allocated.
    size_t pos = 4;
    // Each slot takes at least its 4-byte size, so a count beyond that cannot be right.
    if (count < 0 || uint64_t(count) > (size - pos) / 4)
        readError();
    // Everything is parsed into this local vector first. The list is cleared and replaced only
    // after the whole stream has been read, so a read error leaves it unchanged.
    std::vector<std::unique_ptr<TIcon>> icons;
    icons.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        if (size - pos < 4)
            readError();
        const int32_t n = le32(data + pos);
        pos += 4;
        // A size longer than the remaining bytes is rejected. A size of 0 yields an empty slot,
        // not an empty icon.
        if (n < 0 || uint64_t(n) > size - pos)
            readError();
        if (n == 0) {
            icons.emplace_back();
            continue;
        }
        auto icon = std::make_unique<TIcon>();
        // Bytes that are not an icon raise here, which also aborts the whole load.
        icon->LoadFromBytes(data + pos, size_t(n));
        pos += size_t(n);
        icons.push_back(std::move(icon));
    }
    BeginUpdate();
    Clear();
    m_icons = std::move(icons);
    // The loaded icons get this list as their owner only now, so loading them sent no
    // notifications.
    for (auto& icon : m_icons)
        if (icon)
            icon->m_owner = this;
    Changed();
    EndUpdate();
}

std::vector<uint8_t> TIconList::SaveToStream() const
{
    std::vector<uint8_t> out;
    put32(out, uint32_t(Count()));
    for (const auto& icon : m_icons) {
        // An empty icon and an empty slot are both written as size 0, and both read back as an
        // empty slot.
        if (!icon || icon->Empty()) {
            put32(out, 0);
            continue;
        }
        put32(out, uint32_t(icon->Data().size()));
        out.insert(out.end(), icon->Data().begin(), icon->Data().end());
    }
    return out;
}

bool TIconList::NeedsStore(const TIconList* ancestor) const
{
    if (!ancestor)
        return Count() > 0;
    if (ancestor->Count() != Count())
        return true;
    // Slots are compared by pointer. Icons of two different lists are always distinct objects, so
    // any occupied slot counts as a difference. Only equal counts with every slot empty, or the
    // list compared with itself, give false.
    for (int i = 0; i < Count(); ++i)
        if (ancestor->m_icons[size_t(i)].get() != m_icons[size_t(i)].get())
            return true;
    return false;
}
