#include "Runtime/Core/Logging/LogMessageOnce.h"

#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/ReadWriteSpinLock.h"

#include <cstring>
#include <set>

namespace
{
struct SeenMessage
{
    int32_t instanceID;
    int32_t mode;
    EngineString text;

    bool operator<(const SeenMessage& other) const
    {
        if (instanceID != other.instanceID)
            return instanceID < other.instanceID;
        if (mode != other.mode)
            return mode < other.mode;
        return text < other.text;
    }
};

struct SeenMessages
{
    std::set<SeenMessage, std::less<SeenMessage>, LabelledStlAllocator<SeenMessage, kLabelUtility>> keys;
};

LazyStaticObject<SeenMessages> MakeLogMessages()
{
    LazyStaticObject<SeenMessages> object;
    object.label = kLabelUtility;
    std::strcpy(object.name, "LogMessages");
    return object;
}

LazyStaticObject<SeenMessages> s_LogMessages = MakeLogMessages();
RegisterRuntimeInitializeAndCleanup s_LogMessagesRegistration(&LazyStaticObject<SeenMessages>::Initialize,
                                                              &LazyStaticObject<SeenMessages>::Cleanup, 0,
                                                              &s_LogMessages);
// Registries that any thread may use report through here: the seen set takes one writer at a time.
constinit ReadWriteSpinLock s_SeenLock;
} // namespace

void LogMessageOnce(const EngineString& message, LogMode mode, int32_t instanceID)
{
    if (SeenMessages* seen = s_LogMessages.object)
    {
        SeenMessage key{instanceID, int32_t(mode), EngineString(message.c_str(), message.size(), kLabelUtility)};
        WriteSpinLockScope write(s_SeenLock);
        if (!seen->keys.insert(std::move(key)).second)
            return;
    }
    LogMessage(message.c_str(), 0, "", 0, mode, instanceID, 0, 0);
}

void ResetLogMessageOnce()
{
    if (SeenMessages* seen = s_LogMessages.object)
    {
        WriteSpinLockScope write(s_SeenLock);
        seen->keys.clear();
    }
}

bool IsLogMessageOnceActive()
{
    return s_LogMessages.object != nullptr;
}
