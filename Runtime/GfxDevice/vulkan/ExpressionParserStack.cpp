#include "Runtime/GfxDevice/vulkan/ExpressionParserStack.h"

#include "Runtime/Core/Logging/LogMessage.h"

#include <cstdlib>

namespace
{
// Thrown only by the failure exits and caught only by RunExpressionParse.
struct ExpressionParseAbort
{
    int32_t code;
};

[[noreturn]] void Abort(ExpressionParserStack& stack, int32_t code)
{
    if (!stack.recoveryPointSet)
    {
        // A failure outside a parse has nowhere to return to.
        LogMessage("Expression parser failed outside a parse", 0, __FILE__, __LINE__, kLogModeSevereError);
        std::abort();
    }
    throw ExpressionParseAbort{code};
}
} // namespace

void ExpressionParserError(ExpressionParseContext* context, const char* message)
{
    if (IExpressionParserServices* services = InterfaceSlot<IExpressionParserServices>::Get())
        services->ReportError(context, message);
}

int32_t ExpressionParserResolveStates(ExpressionParserState* top, int32_t count, ExpressionParserStack& stack,
                                      ExpressionParseContext* context)
{
    IExpressionParserServices* services = InterfaceSlot<IExpressionParserServices>::Get();
    return services != nullptr ? services->ResolveStates(top, count, stack, context) : 1;
}

int32_t RunExpressionParse(ExpressionParserStack& stack, ExpressionParseContext* context, ExpressionParseBody body,
                           void* userData)
{
    const bool outer = stack.recoveryPointSet;
    stack.recoveryPointSet = true;
    int32_t result;
    try
    {
        result = body(stack, context, userData);
    }
    catch (const ExpressionParseAbort& abort)
    {
        result = abort.code;
        if (abort.code == kExpressionParseMemoryExhausted)
            ExpressionParserError(context, "memory exhausted");
    }
    stack.recoveryPointSet = outer;
    return result;
}

void ExpressionParserFail(ExpressionParserStack& stack, ExpressionParseContext* context, const char* message)
{
    if (message != nullptr)
        ExpressionParserError(context, message);
    Abort(stack, kExpressionParseFailed);
}

void ExpressionParserMemoryExhausted(ExpressionParserStack& stack)
{
    Abort(stack, kExpressionParseMemoryExhausted);
}

int32_t ExpressionParserResolveStack(ExpressionParserStack& stack, ExpressionParseContext* context)
{
    if (stack.splitPoint == nullptr)
        return 0;
    ExpressionParserState* top = stack.tops.empty() ? nullptr : stack.tops[0];
    int32_t count = 0;
    for (ExpressionParserState* state = top; state != stack.splitPoint; state = state->predecessor)
    {
        if (state == nullptr)
        {
            // A broken stack would otherwise be walked past its bottom.
            LogMessage("Expression parser stack 0 does not reach its split point", 0, __FILE__, __LINE__,
                       kLogModeError);
            return 1;
        }
        ++count;
    }
    return ExpressionParserResolveStates(top, count, stack, context);
}
