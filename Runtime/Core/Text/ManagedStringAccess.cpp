#include "Runtime/Core/Text/ManagedStringAccess.h"

#include "Runtime/Core/Text/UnicodeConversion.h"

namespace
{
ManagedStringToUtf8Function g_ToUtf8 = nullptr;
CreateManagedStringFromUtf16Function g_FromUtf16 = nullptr;
} // namespace

void SetManagedStringHooks(ManagedStringToUtf8Function toUtf8, CreateManagedStringFromUtf16Function fromUtf16)
{
    g_ToUtf8 = toUtf8;
    g_FromUtf16 = fromUtf16;
}

EngineString ManagedStringToUtf8(const ManagedString* s)
{
    if (s == nullptr)
        return EngineString();
    if (g_ToUtf8 != nullptr)
        return g_ToUtf8(s);
    EngineString result;
    ConvertUTF16ToUTF8(ManagedStringChars(s), ManagedStringLength(s), result);
    return result;
}

ManagedString* CreateManagedStringFromUtf16(const uint16_t* text)
{
    return g_FromUtf16 != nullptr ? g_FromUtf16(text) : nullptr;
}
