#include "Runtime/Serialization/Transfer/ReportSerializationSizeMismatch.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/Transfer/ScriptNameHooks.h"

namespace
{
constexpr int32_t kMonoBehaviourTypeID = 114;

// "probably <class>?" when the behaviour's script is in memory, else that the script is unknown.
EngineString DescribeScript(Object& behaviour)
{
    const ScriptNameHooks& hooks = GetScriptNameHooks();
    if (hooks.getBehaviourScript != nullptr && hooks.getScriptFullClassName != nullptr)
    {
        int32_t scriptID = hooks.getBehaviourScript(behaviour);
        Object* script = scriptID != 0 ? InstanceIDToObjectLocked(scriptID, true) : nullptr;
        if (script != nullptr)
            return FormatString("probably %s?", hooks.getScriptFullClassName(*script).c_str());
    }
    return EngineString("script unknown or not yet loaded");
}
} // namespace

void ReportSerializationSizeMismatch(const TypeRecord* type, uint32_t expectedSize, uint32_t readSize, Object& object)
{
    int read = int(readSize);
    int expected = int(expectedSize);
    EngineString message;
    if (type != nullptr && type->persistentTypeID == kMonoBehaviourTypeID)
        message = FormatString("A script behaviour (%s) has a different serialization layout when loading. (Read %d "
                               "bytes but expected %d bytes)\nDid you #ifdef VELTO_EDITOR a section of your "
                               "serialized properties in any of your scripts?",
                               DescribeScript(object).c_str(), read, expected);
    else if (type == nullptr)
        message = FormatString("Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)",
                               read, expected);
    else if (type->factory != nullptr)
        message = FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d "
                               "bytes)",
                               type->name, read, expected);
    else
        message = FormatString("Mismatched serialization in the unknown class with type id '%d'. (Read %d bytes but "
                               "expected %d bytes)",
                               int(type->persistentTypeID), read, expected);
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}
