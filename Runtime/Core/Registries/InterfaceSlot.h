#pragma once

// The one way a lower module reaches a service of an upper one: the upper module installs its
// implementation with Set at start-up and clears it (Set(nullptr)) at clean-up; callers Get it at the
// moment of use and skip the service while it is null. A slot owns nothing. One slot per interface type,
// shared by every library of the process.

#include <atomic>

template <class Interface>
class InterfaceSlot
{
public:
    static Interface* Get() { return s_Instance.load(std::memory_order_acquire); }
    static void Set(Interface* instance) { s_Instance.store(instance, std::memory_order_release); }

private:
    // Written on the main thread at start-up and shutdown, read by any thread in between.
    static inline std::atomic<Interface*> s_Instance{nullptr};
};
