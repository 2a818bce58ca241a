#include "Runtime/Objects/Messages/MessageDescriptor.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"

#include <algorithm>

TypeRecord ScriptObjectArgumentTag::s_Type;
TypeRecord SpriteTilingArgumentTag::s_Type;

namespace
{
MessageList* s_MessageList = nullptr;
int32_t s_MaskedMessageCount = 0;

bool IsMasked(const MessageDescriptor* descriptor)
{
    return (descriptor->options & MessageOptionUseMask) != 0;
}

bool NameLess(const MessageDescriptor* a, const MessageDescriptor* b)
{
    // strcmp orders as unsigned characters.
    return std::strcmp(a->name, b->name) < 0;
}

bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

void ReportConflicts(const MessageDescriptor& first, const MessageDescriptor& later)
{
    if (later.parameterType != first.parameterType ||
        !SameText(later.scriptParameterClassName, first.scriptParameterClassName))
        CoreLogReportFormat(kLogModeError, "", 0,
                            "There are conflicting definitions of the message: %s. The parameter of one message has "
                            "to be the same across all definitions of that message.",
                            later.name);
    if (later.options != first.options)
        CoreLogReportFormat(kLogModeError, "", 0, "There are conflicting options of the message: %s", later.name);
}

// Compares every later definition of a name with the first one, in registration order.
void ReportConflictingDefinitions(const MessageList& list)
{
    MessageList byName(kLabelTempAlloc);
    byName.assign(list.begin(), list.end());
    std::stable_sort(byName.begin(), byName.end(), NameLess);
    for (uint32_t i = 1, first = 0; i < byName.size(); ++i)
    {
        if (std::strcmp(byName[i]->name, byName[first]->name) != 0)
            first = i;
        else
            ReportConflicts(*byName[first], *byName[i]);
    }
}

// A mask holds 32 messages; the masked messages beyond them (in name order) are numbered with the
// others, so that 1 << id stays inside the mask word.
void DemoteMaskedOverflow(const MessageList& list)
{
    MessageList masked(kLabelTempAlloc);
    for (MessageDescriptor* descriptor : list)
    {
        if (IsMasked(descriptor))
            masked.push_back(descriptor);
    }
    if (masked.size() <= uint32_t(kMaxMaskedMessages))
        return;
    std::stable_sort(masked.begin(), masked.end(), NameLess);
    for (uint32_t i = kMaxMaskedMessages; i < masked.size(); ++i)
    {
        CoreLogReportFormat(kLogModeError, "", 0,
                            "The message: %s cannot take part in the handled-message mask, which holds at most %d "
                            "messages.",
                            masked[i]->name, int(kMaxMaskedMessages));
        masked[i]->options &= ~int32_t(MessageOptionUseMask);
    }
}
} // namespace

MessageDescriptor::MessageDescriptor(const char* name, int32_t options, const TypeRecord* parameterType,
                                     const char* scriptParameterClassName)
{
    RegisterMessageDescriptor(this, name, options, parameterType, scriptParameterClassName);
}

MessageDescriptor::MessageDescriptor(MessageList& list, const char* name, int32_t options,
                                     const TypeRecord* parameterType, const char* scriptParameterClassName)
    : name(name), scriptParameterClassName(scriptParameterClassName), messageID(-1), parameterType(parameterType),
      options(options)
{
    list.push_back(this);
}

void RegisterMessageDescriptor(MessageDescriptor* descriptor, const char* name, int32_t options,
                               const TypeRecord* parameterType, const char* scriptParameterClassName)
{
    descriptor->name = name;
    descriptor->scriptParameterClassName = scriptParameterClassName;
    descriptor->messageID = -1;
    descriptor->parameterType = parameterType;
    descriptor->options = options;
    GetMessageList().push_back(descriptor);
}

MessageList& GetMessageList()
{
    if (s_MessageList == nullptr)
        s_MessageList = VELTO_NEW(MessageList, kLabelPermanent)(kLabelDynamicArray);
    return *s_MessageList;
}

void ReleaseMessageList()
{
    VELTO_DELETE(s_MessageList, kLabelPermanent);
    s_MessageList = nullptr;
}

int32_t AssignMessageIds(MessageList& list)
{
    ReportConflictingDefinitions(list);
    DemoteMaskedOverflow(list);
    std::stable_sort(list.begin(), list.end(),
                     [](const MessageDescriptor* a, const MessageDescriptor* b)
                     {
                         if (IsMasked(a) != IsMasked(b))
                             return IsMasked(a);
                         return NameLess(a, b);
                     });

    int32_t masked = 0;
    for (uint32_t i = 0; i < list.size(); ++i)
    {
        list[i]->messageID = int32_t(i);
        masked += IsMasked(list[i]) ? 1 : 0;
    }
    s_MaskedMessageCount = masked;
    return masked;
}

int32_t GetMaskedMessageCount()
{
    return s_MaskedMessageCount;
}
