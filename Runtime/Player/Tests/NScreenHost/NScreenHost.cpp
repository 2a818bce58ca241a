// The host side of the host bridge for the tests: a separate 32-bit process that creates, sizes and owns
// the shared block through the channel's creator path, as a real host does, and takes one command per
// line on its standard input, answering one line on its standard output:
//   open <name>            create and size the block, initialise the mutex      -> "ok" or "failed"
//   truncate <bytes>       resize the object                                    -> "ok"
//   set <offset> <value>   write an int32 of the header under the mutex          -> "ok"
//   get <offset>           read an int32 of the header under the mutex           -> the value
//   frame <pixels>         under the mutex: the opaque pixels among the first n and the FNV-1a hash of
//                          their bytes                                           -> "<opaque> <hash>"
//   hold / release         take the mutex and keep it / give it back            -> "ok"
//   die                    take the mutex and end without giving it back
//   quit                   destroy the mutex, remove the name and end           -> "ok"

#include "Runtime/Player/HostBridge/NScreenSharedMem.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
NScreenSharedMem* g_Channel = nullptr;

bool Lock()
{
    return g_Channel != nullptr && pthread_mutex_lock(&g_Channel->GetHeader()->mutex) == 0;
}
void Unlock()
{
    pthread_mutex_unlock(&g_Channel->GetHeader()->mutex);
}
int32_t* Field(uint32_t offset)
{
    return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(g_Channel->GetHeader()) + offset);
}
void Answer(const std::string& text)
{
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}
} // namespace

int main()
{
    char line[512];
    while (std::fgets(line, sizeof(line), stdin) != nullptr)
    {
        char command[32] = {};
        char text[256] = {};
        long long a = 0;
        long long b = 0;
        const int fields = std::sscanf(line, "%31s %lld %lld", command, &a, &b);
        const std::string name = command;
        if (name == "open" && std::sscanf(line, "%31s %255s", command, text) == 2)
        {
            g_Channel = new NScreenSharedMem(kNScreenFrameCapacity, true, EngineString(text));
            Answer(g_Channel->Open() ? "ok" : "failed");
        }
        else if (name == "quit")
        {
            delete g_Channel;
            Answer("ok");
            return 0;
        }
        else if (g_Channel == nullptr)
            Answer("not open");
        else if (name == "truncate" && fields >= 2)
            Answer(ftruncate(g_Channel->GetDescriptor(), off_t(a)) == 0 ? "ok" : "failed");
        else if (name == "set" && fields == 3 && a >= 0 && a + 4 <= sizeof(NScreenHeaderFields) && Lock())
        {
            *Field(uint32_t(a)) = int32_t(b);
            Unlock();
            Answer("ok");
        }
        else if (name == "get" && fields == 2 && a >= 0 && a + 4 <= sizeof(NScreenHeaderFields) && Lock())
        {
            const int32_t value = *Field(uint32_t(a));
            Unlock();
            Answer(std::to_string(value));
        }
        else if (name == "frame" && fields == 2 && a >= 0 && a <= kNScreenMaxFramePixels && Lock())
        {
            const uint8_t* frame = g_Channel->GetFrame();
            uint32_t hash = 2166136261u;
            uint32_t opaque = 0;
            for (long long i = 0; i < a * 4; ++i)
                hash = (hash ^ frame[i]) * 16777619u;
            for (long long i = 0; i < a; ++i)
                opaque += frame[i * 4 + 3] == 255 ? 1 : 0;
            Unlock();
            Answer(std::to_string(opaque) + " " + std::to_string(hash));
        }
        else if (name == "hold" && Lock())
            Answer("ok");
        else if (name == "release")
        {
            Unlock();
            Answer("ok");
        }
        else if (name == "die" && Lock())
            _exit(0);
        else
            Answer("bad command");
    }
    delete g_Channel;
    return 0;
}
