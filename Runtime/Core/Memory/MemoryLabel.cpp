#include "Runtime/Core/Memory/MemoryLabel.h"

namespace
{
#define VELTO_MEMORY_LABEL_NAME(name) #name,
constexpr const char* kMemoryLabelNames[] = {VELTO_BUILTIN_MEMORY_LABELS(VELTO_MEMORY_LABEL_NAME)};
#undef VELTO_MEMORY_LABEL_NAME

static_assert(sizeof(kMemoryLabelNames) / sizeof(kMemoryLabelNames[0]) == kBuiltinMemoryLabelCount);
} // namespace

const char* GetMemoryLabelName(MemoryLabel label)
{
    if (label < 0 || label >= kBuiltinMemoryLabelCount)
        return "Custom";
    return kMemoryLabelNames[label];
}
