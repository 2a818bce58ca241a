#include "Runtime/Core/Threads/ProcessorCount.h"

#include <unistd.h>

namespace
{
ProcessorCountProvider s_Provider = nullptr;

int32_t QueryOnlineProcessors()
{
    return int32_t(sysconf(_SC_NPROCESSORS_ONLN));
}
} // namespace

int32_t GetProcessorCount()
{
    const int32_t count = s_Provider != nullptr ? s_Provider() : QueryOnlineProcessors();
    return count > 0 ? count : 1;
}

ProcessorCountProvider SetProcessorCountProvider(ProcessorCountProvider provider)
{
    ProcessorCountProvider previous = s_Provider;
    s_Provider = provider;
    return previous;
}
