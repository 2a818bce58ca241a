#include "Runtime/Shaders/PropertyNames/PropertyNameFromManagedString.h"

#include "Runtime/Core/Text/UnicodeConversion.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"
#include "Tests/Support/FakeManagedString.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Stands for the script runtime's copy and counts its uses.
int g_RuntimeCopies = 0;
EngineString CountedRuntimeCopy(const ManagedString* s)
{
    ++g_RuntimeCopies;
    EngineString result;
    ConvertUTF16ToUTF8(ManagedStringChars(s), ManagedStringLength(s), result);
    return result;
}

class ManagedPropertyNameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializePropertyNameRegistry();
        SetManagedStringHooks(CountedRuntimeCopy, nullptr);
        g_RuntimeCopies = 0;
    }
    void TearDown() override
    {
        SetManagedStringHooks(nullptr, nullptr);
        CleanupPropertyNameRegistry();
    }
};

TEST_F(ManagedPropertyNameTest, ShortAsciiNamesAreConvertedOnTheStackAndLongOrWideOnesByTheRuntime)
{
    const std::string name255(255, 'a');
    const std::string name256 = name255 + "b";
    struct Case
    {
        std::u16string text;
        std::string utf8;
        int runtimeCopies;
    };
    const Case cases[] = {
        {u"_MainTex", "_MainTex", 0},
        {u"_Custom", "_Custom", 0},
        {std::u16string(name255.begin(), name255.end()), name255, 0},
        {std::u16string(name256.begin(), name256.end()), name256, 1},
        {u"_Gr\u00fc\u00dfe",
         "_Gr\xc3\xbc\xc3\x9f"
         "e",
         1},
        {u"", "", 0},
    };
    for (const Case& c : cases)
    {
        g_RuntimeCopies = 0;
        FakeManagedString text(c.text);
        int32_t id = PropertyNameIdFromManagedString(text.get());
        EXPECT_EQ(g_RuntimeCopies, c.runtimeCopies) << c.utf8;
        EXPECT_NE(id, FastPropertyName::kNone) << c.utf8;
        // The same id as the text named directly, and as the runtime's copy of the same name.
        EXPECT_EQ(id, FastPropertyName::IdFromName(c.utf8.c_str())) << c.utf8;
        EXPECT_EQ(id, FastPropertyName::IdFromName(CountedRuntimeCopy(text.get()).c_str())) << c.utf8;
    }
    EXPECT_EQ(PropertyNameIdFromManagedString(nullptr), FastPropertyName::kNone);
}

TEST(ManagedPropertyNameRegistry, BeforeStartUpNothingIsNamedOrQueued)
{
    FakeManagedString text(std::string("_Early"));
    uint32_t pending = GetPendingPropertyNameCount();
    EXPECT_EQ(PropertyNameIdFromManagedString(text.get()), FastPropertyName::kNone);
    EXPECT_EQ(GetPendingPropertyNameCount(), pending);
}
} // namespace
