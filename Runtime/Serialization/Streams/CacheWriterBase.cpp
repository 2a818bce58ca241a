#include "Runtime/Serialization/Streams/CacheWriterBase.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"

void* CacheWriterBase::GetAddressOfMemory()
{
    CoreLogReport("GetAddressOfMemory called on CacheWriterBase which does not support it", kLogModeError, __FILE__,
                  __LINE__);
    return nullptr;
}
