// VeltoEngine.ColorUtility's colour parsing and VeltoEngine.Diagnostics.PlayerConnection's file
// sending, which this player has no connection for.

#include "Runtime/Math/Color/HtmlColor.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

namespace
{
// The colour is written whether or not the text was read: opaque white for one that was not.
ManagedBool ColorUtility_DoTryParseHtmlColor(MonoString* htmlString, ColorRGBA32* color)
{
    const EngineString text = ToEngineString(htmlString);
    ColorRGBA32 parsed;
    const bool understood = ParseHtmlColor(text, parsed);
    *color = parsed;
    return ToManagedBool(understood);
}

void PlayerConnection_SendFile(MonoString*, MonoArray*) {}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterColorUtilityBindings, VELTO_COLOR_UTILITY_BINDINGS)
VELTO_DEFINE_BINDING_REGISTRAR(RegisterPlayerConnectionBindings, VELTO_PLAYER_CONNECTION_BINDINGS)
