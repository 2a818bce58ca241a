#include "Runtime/Rendering/BuiltinPropertyNames.h"

#include "Runtime/GfxDevice/InstancingPropertyNames.h"
#include "Runtime/Graphics/Texture/TexturePropertyNames.h"
#include "Runtime/Shaders/PropertyNames/ShaderModulePropertyNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

// Each test runs in a process of its own, so the registry has not started when it begins: the declarations
// are still waiting in its queue.
namespace
{
std::vector<PropertyNameGroupView> AllGroups()
{
    const PropertyNameGroupView* rendering = GetRenderingPropertyNameGroups();
    std::vector<PropertyNameGroupView> groups(rendering, rendering + kRenderingPropertyNameGroupCount);
    groups.push_back(g_TexturesPropertyNames.View());
    groups.push_back(g_StereoPropertyNames.View());
    groups.push_back(g_GrabPassPropertyNames.View());
    groups.push_back(g_InstancingPropertyNames.View());
    return groups;
}

uint32_t DeclarationCount()
{
    uint32_t count = 0;
    for (const PropertyNameGroupView& group : AllGroups())
        count += group.count;
    return count;
}
} // namespace

TEST(BuiltinPropertyNames, EveryIdIsUnsetUntilTheRegistryStarts)
{
    ASSERT_FALSE(IsPropertyNameRegistryCreated());
    EXPECT_EQ(DeclarationCount(), 181u);
    for (const PropertyNameGroupView& group : AllGroups())
    {
        for (uint32_t i = 0; i < group.count; ++i)
            EXPECT_EQ(group.ids[i].index, FastPropertyName::kNone) << group.texts[i];
    }
    EXPECT_GE(GetPendingPropertyNameCount(), 181u);
}

TEST(BuiltinPropertyNames, StartingTheRegistryNamesEveryDeclarationAfterTheEmptyName)
{
    InitializePropertyNameRegistry();
    EXPECT_EQ(FastPropertyName::IdFromName(""), 0);
    std::set<int32_t> mainTexIds;
    uint32_t mainTexDeclarations = 0;
    for (const PropertyNameGroupView& group : AllGroups())
    {
        for (uint32_t i = 0; i < group.count; ++i)
        {
            const FastPropertyName& id = group.ids[i];
            EXPECT_NE(id.index, FastPropertyName::kNone) << group.texts[i];
            EXPECT_NE(id.index, 0) << group.texts[i];
            EXPECT_EQ(id.index, FastPropertyName::IdFromName(group.texts[i])) << group.texts[i];
            EXPECT_STREQ(id.GetName(), group.texts[i]);
            if (std::strcmp(group.texts[i], "_MainTex") == 0)
            {
                mainTexIds.insert(id.index);
                ++mainTexDeclarations;
            }
        }
    }
    EXPECT_EQ(mainTexDeclarations, 10u);
    EXPECT_EQ(mainTexIds.size(), 1u);
    // Names resolve through the enumerations their users index the groups with.
    EXPECT_EQ(g_CanvasUIPropertyNames[CanvasUINames::kClipRect].index, FastPropertyName::IdFromName("_ClipRect"));
    EXPECT_EQ(g_InstancingPropertyNames[InstancingNames::kVeltoBaseInstanceID], g_InstancingPropertyNames[0]);
    CleanupPropertyNameRegistry();
}
