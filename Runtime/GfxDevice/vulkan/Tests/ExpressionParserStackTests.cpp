#include "Runtime/GfxDevice/vulkan/ExpressionParserStack.h"

#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The language's parse context, as far as these tests need one.
struct ExpressionParseContext
{
    bool hasErrorText = true;
    std::string errorText;
};

namespace
{
struct ResolveCall
{
    ExpressionParserState* top;
    int32_t count;
};

class FakeParserServices : public IExpressionParserServices
{
public:
    FakeParserServices() { InterfaceSlot<IExpressionParserServices>::Set(this); }
    ~FakeParserServices() override { InterfaceSlot<IExpressionParserServices>::Set(nullptr); }

    void ReportError(ExpressionParseContext* context, const char* message) override
    {
        if (context != nullptr && context->hasErrorText)
            context->errorText += message;
    }
    int32_t ResolveStates(ExpressionParserState* top, int32_t count, ExpressionParserStack&,
                          ExpressionParseContext*) override
    {
        calls.push_back({top, count});
        return status;
    }

    std::vector<ResolveCall> calls;
    int32_t status = 0;
};

// Counts the frames left, so a failure shows it unwound through them.
struct Frame
{
    int* alive;
    explicit Frame(int* counter) : alive(counter) { ++*alive; }
    ~Frame() { --*alive; }
};

struct Scenario
{
    int alive = 0;
    const char* message = nullptr;
    enum
    {
        Succeed,
        Fail,
        Exhaust
    } action = Succeed;
};

int32_t Body(ExpressionParserStack& stack, ExpressionParseContext* context, void* userData)
{
    Scenario& scenario = *static_cast<Scenario*>(userData);
    Frame frame(&scenario.alive);
    std::string owned(100, 'x');
    if (scenario.action == Scenario::Fail)
        ExpressionParserFail(stack, context, scenario.message);
    if (scenario.action == Scenario::Exhaust)
        ExpressionParserMemoryExhausted(stack);
    return int32_t(owned.size()) - 100;
}
} // namespace

TEST(ExpressionParserStack, FailureExitsEndTheParseThroughItsFrames)
{
    struct Case
    {
        const char* name;
        Scenario scenario;
        bool hasErrorText;
        int32_t result;
        const char* errorText;
    };
    const Case cases[] = {
        {"success", {0, nullptr, Scenario::Succeed}, true, 0, "before:"},
        {"syntax error", {0, "syntax error", Scenario::Fail}, true, 1, "before:syntax error"},
        {"no message", {0, nullptr, Scenario::Fail}, true, 1, "before:"},
        {"context without text", {0, "syntax error", Scenario::Fail}, false, 1, "before:"},
        {"memory exhausted", {0, nullptr, Scenario::Exhaust}, true, 2, "before:memory exhausted"},
    };
    FakeParserServices services;
    for (Case c : cases)
    {
        ExpressionParserStack stack;
        ExpressionParseContext context;
        context.hasErrorText = c.hasErrorText;
        context.errorText = "before:";
        EXPECT_EQ(RunExpressionParse(stack, &context, Body, &c.scenario), c.result) << c.name;
        EXPECT_EQ(context.errorText, c.errorText) << c.name;
        EXPECT_EQ(c.scenario.alive, 0) << c.name;
        EXPECT_FALSE(stack.recoveryPointSet) << c.name;
    }
}

TEST(ExpressionParserStack, FailureWithoutTheLanguageInstalledStillEndsTheParse)
{
    ExpressionParserStack stack;
    ExpressionParseContext context;
    Scenario scenario{0, "syntax error", Scenario::Fail};
    EXPECT_EQ(RunExpressionParse(stack, &context, Body, &scenario), 1);
    EXPECT_EQ(context.errorText, "");
    EXPECT_EQ(scenario.alive, 0);
}

TEST(ExpressionParserStack, ResolvesTheStatesOfStackZeroAboveTheSplitPoint)
{
    FakeParserServices services;
    ExpressionParserState states[5];
    for (int k = 1; k < 5; ++k)
        states[k].predecessor = &states[k - 1];
    ExpressionParseContext context;

    ExpressionParserStack deterministic;
    deterministic.tops.push_back(&states[4]);
    EXPECT_EQ(ExpressionParserResolveStack(deterministic, &context), 0);
    EXPECT_TRUE(services.calls.empty());

    struct Case
    {
        int split, top;
        int32_t count, status;
    };
    for (Case c : {Case{1, 4, 3, 0}, {0, 4, 4, 7}, {3, 3, 0, 0}})
    {
        services.calls.clear();
        services.status = c.status;
        ExpressionParserStack stack;
        stack.splitPoint = &states[c.split];
        stack.tops.push_back(&states[c.top]);
        stack.tops.push_back(&states[0]);
        EXPECT_EQ(ExpressionParserResolveStack(stack, &context), c.status);
        ASSERT_EQ(services.calls.size(), 1u);
        EXPECT_EQ(services.calls[0].top, &states[c.top]);
        EXPECT_EQ(services.calls[0].count, c.count);
    }
}

TEST(ExpressionParserStack, AStackThatMissesItsSplitPointIsRefused)
{
    FakeParserServices services;
    CoreLogCapture log;
    ExpressionParserState other, below, top;
    top.predecessor = &below;
    ExpressionParserStack stack;
    stack.splitPoint = &other;
    stack.tops.push_back(&top);
    EXPECT_EQ(ExpressionParserResolveStack(stack, nullptr), 1);
    EXPECT_TRUE(services.calls.empty());
    EXPECT_TRUE(log.Contains("does not reach its split point"));
}
