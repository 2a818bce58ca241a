// Starts the one runtime of a binding test program before the first test.

#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

#include <string>

namespace bindingtest
{
namespace
{
bool g_Started = false;

class BindingRuntimeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        std::string output;
        g_Started = StartBindingRuntime(output);
        ASSERT_TRUE(g_Started) << output;
    }
    void TearDown() override
    {
        if (g_Started)
            StopBindingRuntime();
    }
};

testing::Environment* const g_Environment = testing::AddGlobalTestEnvironment(new BindingRuntimeEnvironment);
} // namespace

bool BindingRuntimeStarted()
{
    return g_Started;
}
} // namespace bindingtest
