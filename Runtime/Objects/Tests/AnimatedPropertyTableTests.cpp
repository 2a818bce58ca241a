#include "Runtime/Core/Utility/Crc32.h"
#include "Runtime/Objects/Animation/AnimatedPropertyTable.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace objecttest;

namespace
{
// What the getters and setters saw last.
Object* g_Target = nullptr;
float g_Stored = 0.0f;
int g_Setter = -1;

float GetIntensity(Object* target)
{
    g_Target = target;
    return 1.25f;
}
float GetRange(Object* target)
{
    g_Target = target;
    return 10.0f;
}
void SetIntensity(Object* target, float value)
{
    g_Target = target;
    g_Stored = value;
    g_Setter = 0;
}
void SetRange(Object* target, float value)
{
    g_Target = target;
    g_Stored = value;
    g_Setter = 1;
}

class AnimatedPropertyTableTest : public ObjectSystemTest
{
protected:
    void SetUp() override
    {
        StartObjectSystem();
        RegisterTestClasses();
        RegisterNonObjectTypes();
        ClassRegistry::BuildRuntimeTypeIndices();
        g_Target = nullptr;
        g_Stored = 0.0f;
        g_Setter = -1;
    }

    // A light's first properties: two floats and a boolean.
    void FillLightTable()
    {
        ASSERT_TRUE(RegisterAnimatedProperty(m_Table, "m_Range", NonObjectTypes::Float, GetRange, SetRange));
        ASSERT_TRUE(RegisterAnimatedProperty(m_Table, "m_DrawHalo", NonObjectTypes::Bool, GetRange, SetRange));
        ASSERT_TRUE(
            RegisterAnimatedProperty(m_Table, "m_Intensity", NonObjectTypes::Float, GetIntensity, SetIntensity));
    }

    static uint32_t Hash(const char* name) { return Crc32(name, uint32_t(std::strlen(name))); }

    AnimatedPropertyTable m_Table;
};

TEST_F(AnimatedPropertyTableTest, AnEmptyTableRefusesEveryBinding)
{
    EXPECT_EQ(m_Table.GetCount(), 0);
    GenericBinding binding;
    EXPECT_FALSE(m_Table.GenerateBinding(EngineString("m_Intensity"), false, binding));
    EXPECT_EQ(binding.attribute, 0u);
    // The hash of nothing matches no unused entry either.
    binding.attribute = 0;
    BoundCurve bound;
    Object* target = ProduceComponent();
    EXPECT_EQ(m_Table.BindValue(*target, binding, bound), nullptr);
    EXPECT_EQ(m_Table.FindPropertyIndex(0), -1);
}

TEST_F(AnimatedPropertyTableTest, BindsByTheNamesCrc)
{
    FillLightTable();
    GenericBinding binding;
    ASSERT_TRUE(m_Table.GenerateBinding(EngineString("m_Intensity"), false, binding));
    // zlib.crc32(b"m_Intensity")
    EXPECT_EQ(binding.attribute, 0x35929989u);
    EXPECT_EQ(m_Table.GetHash(2), 0x35929989u);

    Object* target = ProduceComponent();
    BoundCurve bound;
    const TypeRecord* type = m_Table.BindValue(*target, binding, bound);
    ASSERT_EQ(type, &NonObjectTypes::Float);
    EXPECT_STREQ(type->name, "float");
    EXPECT_EQ(type->persistentTypeID, 100002);
    EXPECT_EQ(AnimatedPropertyTable::PropertyIndexOf(bound), 2);

    GenericBinding halo;
    ASSERT_TRUE(m_Table.GenerateBinding(EngineString("m_DrawHalo"), false, halo));
    BoundCurve haloBound;
    const TypeRecord* haloType = m_Table.BindValue(*target, halo, haloBound);
    ASSERT_NE(haloType, nullptr);
    EXPECT_EQ(haloType->persistentTypeID, 100001);
    EXPECT_EQ(AnimatedPropertyTable::PropertyIndexOf(haloBound), 1);
}

TEST_F(AnimatedPropertyTableTest, RefusesObjectReferencesAndOtherNames)
{
    FillLightTable();
    Object* target = ProduceComponent();

    GenericBinding reference;
    EXPECT_FALSE(m_Table.GenerateBinding(EngineString("m_Intensity"), true, reference));
    EXPECT_EQ(reference.attribute, 0u);
    reference.attribute = Hash("m_Intensity");
    reference.isPPtrCurve = 1;
    BoundCurve bound;
    EXPECT_EQ(m_Table.BindValue(*target, reference, bound), nullptr);
    EXPECT_EQ(bound.valueAddress, nullptr);

    for (const char* other : {"m_intensity", "M_Intensity", "m_Intensity ", "m_Color.r", ""})
    {
        GenericBinding binding;
        EXPECT_FALSE(m_Table.GenerateBinding(EngineString(other), false, binding)) << '"' << other << '"';
        binding.attribute = Hash(other);
        EXPECT_EQ(m_Table.BindValue(*target, binding, bound), nullptr) << '"' << other << '"';
    }
}

TEST_F(AnimatedPropertyTableTest, ValuesGoThroughTheBoundPropertysFunctionsWithTheTarget)
{
    FillLightTable();
    Object* light = ProduceComponent();
    GenericBinding binding;
    ASSERT_TRUE(m_Table.GenerateBinding(EngineString("m_Intensity"), false, binding));
    // The curve binding code fills the record this way before the handler binds it.
    BoundCurve bound;
    bound.bindType = 25;
    bound.customBinding = &m_Table;
    bound.targetObject = light;
    ASSERT_NE(m_Table.BindValue(*light, binding, bound), nullptr);

    AnimationPropertyBinding& handler = m_Table;
    EXPECT_EQ(handler.GetFloatValue(bound), 1.25f);
    EXPECT_EQ(g_Target, light);
    g_Target = nullptr;
    handler.SetFloatValue(bound, 3.5f);
    EXPECT_EQ(g_Target, light);
    EXPECT_EQ(g_Stored, 3.5f);
    EXPECT_EQ(g_Setter, 0);

    GenericBinding range;
    ASSERT_TRUE(m_Table.GenerateBinding(EngineString("m_Range"), false, range));
    ASSERT_NE(m_Table.BindValue(*light, range, bound), nullptr);
    handler.SetFloatValue(bound, 7.0f);
    EXPECT_EQ(g_Setter, 1);
    EXPECT_EQ(handler.GetFloatValue(bound), 10.0f);

    // Object references have no effect and read as none.
    g_Target = nullptr;
    handler.SetPPtrValue(bound, light->GetInstanceID());
    EXPECT_EQ(handler.GetPPtrValue(bound), 0);
    EXPECT_EQ(g_Target, nullptr);
    EXPECT_EQ(g_Stored, 7.0f);
    EXPECT_TRUE(handler.CurveAttributeFromPropertyPath(*light, EngineString("m_Intensity")).empty());
    EXPECT_TRUE(handler.PropertyPathFromBoundCurve(bound).empty());
}

TEST_F(AnimatedPropertyTableTest, TheFirstOfTwoEqualNamesWins)
{
    ASSERT_TRUE(RegisterAnimatedProperty(m_Table, "m_Range", NonObjectTypes::Float, GetRange, SetRange));
    ASSERT_TRUE(RegisterAnimatedProperty(m_Table, "m_Range", NonObjectTypes::Bool, GetIntensity, SetIntensity));
    EXPECT_EQ(m_Table.GetCount(), 2);
    EXPECT_EQ(m_Table.FindPropertyIndex(Hash("m_Range")), 0);
}

TEST_F(AnimatedPropertyTableTest, ASeventeenthPropertyIsReportedAndRefused)
{
    char names[AnimatedPropertyTable::kMaxProperties][16];
    for (int i = 0; i < AnimatedPropertyTable::kMaxProperties; ++i)
    {
        std::snprintf(names[i], sizeof(names[i]), "m_Value%d", i);
        ASSERT_TRUE(RegisterAnimatedProperty(m_Table, names[i], NonObjectTypes::Float, GetRange, SetRange));
    }
    CoreLogCapture log;
    EXPECT_FALSE(RegisterAnimatedProperty(m_Table, "m_Extra", NonObjectTypes::Float, GetIntensity, SetIntensity));
    EXPECT_EQ(m_Table.GetCount(), 16);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].mode & kLogModeError, kLogModeError);
    EXPECT_TRUE(log.Contains("m_Extra"));
    // Nothing of the refused entry reached the table.
    EXPECT_EQ(m_Table.FindPropertyIndex(Hash("m_Extra")), -1);
    for (int i = 0; i < AnimatedPropertyTable::kMaxProperties; ++i)
        EXPECT_EQ(m_Table.FindPropertyIndex(Hash(names[i])), i);
    GenericBinding binding;
    ASSERT_TRUE(m_Table.GenerateBinding(EngineString(names[0]), false, binding));
    BoundCurve bound;
    bound.targetObject = ProduceComponent();
    ASSERT_NE(m_Table.BindValue(*bound.targetObject, binding, bound), nullptr);
    EXPECT_EQ(m_Table.GetFloatValue(bound), 10.0f);
}

TEST_F(AnimatedPropertyTableTest, APropertyWithoutNameOrFunctionsIsRefused)
{
    CoreLogCapture log;
    EXPECT_FALSE(RegisterAnimatedProperty(m_Table, nullptr, NonObjectTypes::Float, GetRange, SetRange));
    EXPECT_FALSE(RegisterAnimatedProperty(m_Table, "m_Range", NonObjectTypes::Float, nullptr, SetRange));
    EXPECT_FALSE(RegisterAnimatedProperty(m_Table, "m_Range", NonObjectTypes::Float, GetRange, nullptr));
    EXPECT_EQ(m_Table.GetCount(), 0);
    EXPECT_EQ(log.Lines().size(), 3u);
}
} // namespace
