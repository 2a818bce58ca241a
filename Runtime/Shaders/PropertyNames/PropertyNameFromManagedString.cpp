#include "Runtime/Shaders/PropertyNames/PropertyNameFromManagedString.h"

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/ManagedStringAccess.h"
#include "Runtime/Core/Text/TextTransforms.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"

namespace
{
constexpr uint32_t kStackNameLength = 255;
} // namespace

int32_t PropertyNameIdFromManagedString(const ManagedString* name)
{
    if (name == nullptr)
        return FastPropertyName::kNone;
    // IdFromName rather than SetName: before the registry exists SetName would queue the text itself,
    // and these texts do not outlive the call.
    const uint32_t length = ManagedStringLength(name);
    char buffer[kStackNameLength + 1];
    if (length <= kStackNameLength && UTF16ToASCII(buffer, ManagedStringChars(name), length))
    {
        buffer[length] = '\0';
        return FastPropertyName::IdFromName(buffer);
    }
    EngineString copy = ManagedStringToUtf8(name);
    return FastPropertyName::IdFromName(copy.c_str());
}
