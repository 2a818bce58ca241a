#include "Runtime/Serialization/Streams/CacheReaderBase.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"

void* CacheReaderBase::GetAddressOfMemory()
{
    CoreLogReport("GetAddressOfMemory called on CacheReaderBase which does not support it", kLogModeError, __FILE__,
                  __LINE__);
    return nullptr;
}
