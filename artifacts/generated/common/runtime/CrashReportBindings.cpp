// VeltoEngine.CrashReport: this player keeps no crash reports, so the list is empty, no report has data
// and nothing can be removed.

#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "artifacts/generated/common/runtime/BindingConvention.h"
#include "artifacts/generated/common/runtime/BindingRegistration.h"

namespace
{
MonoArray* CrashReport_GetReports()
{
    // A new array on every call.
    return CreateManagedArray(GetCorlibClasses().string, sizeof(MonoObject*), 0);
}

MonoString* CrashReport_GetReportData(MonoString*, double* secondsSinceUnixEpoch)
{
    *secondsSinceUnixEpoch = 0.0;
    return nullptr;
}

ManagedBool CrashReport_RemoveReport(MonoString*)
{
    return 0;
}
} // namespace

VELTO_DEFINE_BINDING_REGISTRAR(RegisterCrashReportBindings, VELTO_CRASH_REPORT_BINDINGS)
