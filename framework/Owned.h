#pragma once

#include <atomic>
#include <utility>

// An object that is "the program's T" while its owner lives. The owner (the connection table, the
// program, a test fixture) holds an Owned<T>; the program-wide accessor (ConnectionList(), ...)
// returns the newest owned T still alive, and when that owner goes the one before it is current
// again. So state lives and dies with its owner, and a new owner (one per program, one per test)
// starts fresh with nothing to reset by hand.
template <class T> class Owned final {
public:
    template <class... Args>
    explicit Owned(Args&&... args)
        : m_object(std::forward<Args>(args)...)
        , m_previous(s_current.load(std::memory_order_acquire))
    {
        s_current.store(this, std::memory_order_release);
    }
    ~Owned()
    {
        // Owners normally end in the reverse order of their start; one that ends out of turn is
        // taken out of the chain.
        if (s_current.load(std::memory_order_acquire) == this) {
            s_current.store(m_previous, std::memory_order_release);
            return;
        }
        for (Owned* o = s_current.load(std::memory_order_acquire); o; o = o->m_previous) {
            if (o->m_previous == this) {
                o->m_previous = m_previous;
                break;
            }
        }
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    T& get() { return m_object; }
    const T& get() const { return m_object; }

    // The current owner's object, or nullptr when no owner is alive.
    static T* current()
    {
        Owned* o = s_current.load(std::memory_order_acquire);
        return o ? &o->m_object : nullptr;
    }

private:
    T m_object;
    Owned* m_previous;
    static inline std::atomic<Owned*> s_current { nullptr };
};
