#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Tests/Support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <string>

using namespace objecttest;

namespace
{
OBJECTTEST_CLASS(TestAsset, NamedObject)

class NamedObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectSystem();
        SetupObjectsLibrary();
        RegisterAllCoreClasses();
        ClassRegistry::RegisterType(MakeTypeRegistration(TestAsset::s_Type, &NamedObject::s_Type, "TestAsset", 600,
                                                         DefaultObjectFactory<TestAsset>, sizeof(TestAsset)));
        ClassRegistry::BuildRuntimeTypeIndices();
    }
    void TearDown() override { StopObjectSystem(); }
};
} // namespace

TEST_F(NamedObjectTest, BothClassesRegisterAsAbstractBasesFromTheirRows)
{
    EXPECT_EQ(FindTypeByPersistentId(18), &EditorExtension::s_Type);
    EXPECT_EQ(FindTypeByPersistentId(130), &NamedObject::s_Type);
    EXPECT_EQ(EditorExtension::s_Type.base, &Object::s_Type);
    EXPECT_EQ(NamedObject::s_Type.base, &EditorExtension::s_Type);
    EXPECT_EQ(NamedObject::s_Type.size, int32_t(sizeof(NamedObject)));
    EXPECT_EQ(NamedObject::s_Type.isAbstract, 1);
    EXPECT_EQ(Object::Produce(&NamedObject::s_Type, 0, kLabelBaseObject, kCreateDefault), nullptr);
    EXPECT_EQ(Object::Produce(&EditorExtension::s_Type, 0, kLabelBaseObject, kCreateDefault), nullptr);
    EXPECT_TRUE(TestAsset::s_Type.IsDerivedFrom(NamedObject::s_Type));
    EXPECT_TRUE(TestAsset::s_Type.IsDerivedFrom(EditorExtension::s_Type));
}

TEST_F(NamedObjectTest, ANewObjectIsNamedWithTheEmptyText)
{
    Object* asset = Object::Produce(&TestAsset::s_Type, 0, kLabelBaseObject, kCreateDefault);
    ASSERT_NE(asset, nullptr);
    ASSERT_NE(asset->GetName(), nullptr);
    EXPECT_STREQ(asset->GetName(), "");
}

TEST_F(NamedObjectTest, SettingTheSameNameAgainKeepsTheStoredText)
{
    CountingAllocator allocator;
    auto* asset = static_cast<TestAsset*>(Object::Produce(&TestAsset::s_Type, 0, allocator.Label(), kCreateDefault));
    ASSERT_NE(asset, nullptr);
    const char* name = "A name longer than the inline text";

    allocator.ResetCounts();
    asset->SetName(name);
    EXPECT_EQ(allocator.allocations, 1u);
    const char* stored = asset->GetName();

    allocator.ResetCounts();
    std::string copy(name);
    asset->SetName(copy.c_str());
    EXPECT_EQ(allocator.allocations + allocator.reallocations + allocator.frees, 0u);
    EXPECT_EQ(asset->GetName(), stored);

    asset->SetName("Other");
    EXPECT_STREQ(asset->GetName(), "Other");
    DeleteObjectIgnoringStore(asset);
}
