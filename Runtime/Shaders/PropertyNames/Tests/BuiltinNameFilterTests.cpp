#include "Runtime/Shaders/PropertyNames/BuiltinShaderParamNames.h"

#include <gtest/gtest.h>

#include <string>

TEST(BuiltinNameFilter, PassesEveryBuiltinNameAndStopsMostOthers)
{
    // Without the tables nothing may be ruled out.
    ASSERT_FALSE(AreBuiltinShaderParamNamesBuilt());
    EXPECT_TRUE(MayBeBuiltinShaderParamName("_AnyName"));

    BuildBuiltinShaderParamNames();
    for (uint32_t i = 0; i < kBuiltinVectorCount; ++i)
        EXPECT_TRUE(MayBeBuiltinShaderParamName(GetBuiltinVectorName(i))) << GetBuiltinVectorName(i);
    for (uint32_t i = 0; i < kBuiltinMatrixCount; ++i)
        EXPECT_TRUE(MayBeBuiltinShaderParamName(GetBuiltinMatrixName(i))) << GetBuiltinMatrixName(i);
    for (uint32_t i = 0; i < kBuiltinTextureCount; ++i)
        EXPECT_TRUE(MayBeBuiltinShaderParamName(GetBuiltinTextureName(i))) << GetBuiltinTextureName(i);
    // Aliases and array bases are in the filter too.
    for (const char* alias : {"glstate_light3_diffuse", "velto_LightColor3"})
    {
        ASSERT_TRUE(FindBuiltinVector(alias));
        EXPECT_TRUE(MayBeBuiltinShaderParamName(alias)) << alias;
    }

    int passed = 0;
    for (int i = 0; i < 200; ++i)
        passed += MayBeBuiltinShaderParamName(("_GameProperty" + std::to_string(i)).c_str()) ? 1 : 0;
    EXPECT_LT(passed, 40);
    DestroyBuiltinShaderParamNames();
}
