#include "Runtime/Platform/Linux/Input/InputKeyQueries.h"

#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Platform/Linux/Input/InputManager.h"

namespace
{
bool Read(const InputManager& input, KeyCode code, KeyQueryKind kind)
{
    switch (kind)
    {
    case KeyQueryKind::kDown:
        return input.GetKeyDown(code);
    case KeyQueryKind::kUp:
        return input.GetKeyUp(code);
    default:
        return input.GetKey(code);
    }
}

KeyQueryResult Failure(KeyQueryError error, EngineString message)
{
    KeyQueryResult result;
    result.error = error;
    result.message = message;
    return result;
}
} // namespace

KeyQueryResult QueryKeyCode(const InputManager& input, int32_t code, KeyQueryKind kind)
{
    if (code < 0 || code >= kKeyCodeCount)
        return Failure(KeyQueryError::kInvalidKeyCode, EngineString("Invalid KeyCode enum."));
    KeyQueryResult result;
    result.value = code != 0 && Read(input, code, kind);
    return result;
}

KeyQueryResult QueryKeyName(const InputManager& input, const char* name, KeyQueryKind kind)
{
    KeyCode code = StringToKey(name);
    if (code == 0)
        return Failure(KeyQueryError::kUnknownKeyName,
                       FormatString("Input Key named: %s is unknown", name != nullptr ? name : ""));
    return QueryKeyCode(input, code, kind);
}

KeyQueryResult QueryMouseButton(const InputManager& input, int32_t button, KeyQueryKind kind)
{
    if (button < 0 || button >= kMouseButtonCount)
        return Failure(KeyQueryError::kInvalidMouseButton, EngineString("Invalid mouse button index."));
    return QueryKeyCode(input, kFirstMouseButtonKey + button, kind);
}
