#include "Runtime/Objects/Messages/ComponentMessageDelivery.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"

void ReportSendMessageDisallowed()
{
    CoreLogReport("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate", kLogModeWarning);
}
