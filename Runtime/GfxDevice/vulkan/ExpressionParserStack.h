#pragma once

// The parts of the shader expression language's non-deterministic parser that stand apart from its
// grammar: the parser stack's split point and stack tops, the failure exit and the resolution of the
// actions deferred since the split. The language installs its error report and deferred-action
// resolution in the slot (InterfaceSlot<IExpressionParserServices>).
//
// A failure unwinds to the parse entry (RunExpressionParse) by a private exception, so the frames in
// between are left through their destructors; nothing crosses the entry.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"

#include <cstdint>

// The language's parse context (its error text among others); opaque here.
struct ExpressionParseContext;

// One parser state; the language's states begin with this record.
struct ExpressionParserState
{
    // The state below this one on its parse stack; null at the bottom.
    ExpressionParserState* predecessor = nullptr;
};

struct ExpressionParserStack
{
    // Where the parse last became non-deterministic; null while it is deterministic.
    ExpressionParserState* splitPoint = nullptr;
    // The top state of each live parse stack.
    dynamic_array<ExpressionParserState*> tops;
    // Set by RunExpressionParse while its body runs: the point failures return to.
    bool recoveryPointSet = false;
};

class IExpressionParserServices
{
public:
    virtual ~IExpressionParserServices() = default;
    // Appends the message to the context's error text when the context has one.
    virtual void ReportError(ExpressionParseContext* context, const char* message) = 0;
    // Performs the deferred actions of count states from top down; 0 on success.
    virtual int32_t ResolveStates(ExpressionParserState* top, int32_t count, ExpressionParserStack& stack,
                                  ExpressionParseContext* context) = 0;
};

// The installed report; nothing without one.
void ExpressionParserError(ExpressionParseContext* context, const char* message);
// The installed resolution; 1 (failure) without one, since no actions can run.
int32_t ExpressionParserResolveStates(ExpressionParserState* top, int32_t count, ExpressionParserStack& stack,
                                      ExpressionParseContext* context);

constexpr int32_t kExpressionParseFailed = 1;
constexpr int32_t kExpressionParseMemoryExhausted = 2;

// Runs one parse: body's result, or kExpressionParseFailed when it called ExpressionParserFail, or
// kExpressionParseMemoryExhausted (with "memory exhausted" reported) when it called
// ExpressionParserMemoryExhausted.
using ExpressionParseBody = int32_t (*)(ExpressionParserStack& stack, ExpressionParseContext* context, void* userData);
int32_t RunExpressionParse(ExpressionParserStack& stack, ExpressionParseContext* context, ExpressionParseBody body,
                           void* userData);

// Reports the message (when not null) and ends the running parse with kExpressionParseFailed. Only
// inside the body of RunExpressionParse.
[[noreturn]] void ExpressionParserFail(ExpressionParserStack& stack, ExpressionParseContext* context,
                                       const char* message);
// Ends the running parse with kExpressionParseMemoryExhausted. Only inside the body of RunExpressionParse.
[[noreturn]] void ExpressionParserMemoryExhausted(ExpressionParserStack& stack);

// Resolves the states of stack 0 above the split point: 0 when there is no split point, else the status
// of the resolution.
int32_t ExpressionParserResolveStack(ExpressionParserStack& stack, ExpressionParseContext* context);
