/*
 * Stands in for the kernel's interface table in tests. Tests fill `links` through add. list hands
 * back a copy with listError as its result. find matches names exactly and reports ENODEV when no
 * link matches. setMtu fails with setError before it touches anything; otherwise it logs the write
 * in mtuWrites and updates every link with that index.
 */
#pragma once

#include <cerrno>
#include <vector>

#include "platform/NetLinks.h"

// An interface table of the test's own making; records MTU writes.
class FakeLinkTable final : public NetLinks::LinkTable {
public:
    std::vector<NetLinks::LinkInfo> links;
    int listError = 0;
    int setError = 0;
    std::vector<std::pair<int, int>> mtuWrites; // (ifindex, mtu)

    void add(int index, const QString& name, std::optional<int> mtu, bool loopback = false)
    {
        NetLinks::LinkInfo l;
        l.index = index;
        l.name = name;
        l.mtu = mtu;
        l.loopback = loopback;
        l.minMtu = 68;
        // Loopback gets the larger upper bound, so a limit check gives a different range on lo
        // than on other links.
        l.maxMtu = loopback ? 65536 : 9000;
        links.push_back(l);
    }

    int list(std::vector<NetLinks::LinkInfo>& out) override
    {
        out = links;
        return listError;
    }
    std::optional<NetLinks::LinkInfo> find(const QString& name, int* error) override
    {
        for (const auto& l : links)
            if (l.name == name) {
                if (error)
                    *error = 0;
                return l;
            }
        if (error)
            *error = ENODEV;
        return std::nullopt;
    }
    int setMtu(int index, int mtu) override
    {
        if (setError)
            return setError;
        mtuWrites.emplace_back(index, mtu);
        for (auto& l : links)
            if (l.index == index)
                l.mtu = mtu;
        return 0;
    }
};
