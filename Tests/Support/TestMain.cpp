#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <gtest/gtest.h>

#if defined(VELTO_SANITIZE)
#include <cstring>
#include <dlfcn.h>
#include <link.h>

// The graphics drivers that EGL and GLX load are unloaded again when their display closes, taking the
// names of their own allocations with them: the leak check at exit could then no longer tell what a
// driver keeps for itself from a leak of ours. In the sanitizer build they stay loaded until exit.
extern "C" int dlclose(void* handle)
{
    link_map* map = nullptr;
    if (handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && std::strstr(map->l_name, "/dri/"))
        return 0;
    using Close = int (*)(void*);
    static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    return next(handle);
}
#endif

int main(int argc, char** argv)
{
    // What the player's start-up does first: the main thread is recorded and its memory set up.
    RecordMainThreadId();
    InitializeMainThreadMemory();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
