#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialization/Tests/StoredObjectFixture.h"
#include "Runtime/Serialization/TypeTrees/FieldRenameRegistry.h"

#include <gtest/gtest.h>

#include <string>

using namespace convertingtest;

namespace
{
class FieldRenameTest : public testing::Test
{
protected:
    void SetUp() override { CreateFieldRenameRegistry(); }
    void TearDown() override { DestroyFieldRenameRegistry(); }
};

// Reads "other" and then the field under its current name, in a class of the given type name.
int32_t ReadRenamed(const char* typeName, const char* currentName, const StoredObject& stored)
{
    OpenedReader opened(stored);
    ConvertingReader& reader = opened.reader;
    int32_t other = -1, value = -1;
    EXPECT_EQ(reader.BeginField("Base", typeName, nullptr, true), kFieldFoundVariable);
    reader.Transfer(other, "other");
    reader.Transfer(value, currentName);
    reader.EndField();
    return value;
}
} // namespace

TEST_F(FieldRenameTest, StoredOldNamesLandInTheCurrentFields)
{
    struct Case
    {
        const char* typeName;
        const char* oldName;
        const char* currentName;
    };
    const Case kCases[] = {
        {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
        {"Camera", "is ortho graphic", "orthographic"},
        {"PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations"},
        {"PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations"},
        {"TerrainCollider", "m_CreateTreeColliders", "m_EnableTreeColliders"},
    };
    for (const Case& c : kCases)
    {
        StoredObject stored("Base", c.typeName);
        stored.AddInts({{c.oldName, 1024}});
        EXPECT_EQ(ReadRenamed(c.typeName, c.currentName, stored), 1024) << c.typeName << " " << c.oldName;
        // The key is the class the code reads, not any class that has the field.
        EXPECT_EQ(ReadRenamed("Light", c.currentName, stored), -1) << c.oldName;
    }
}

TEST_F(FieldRenameTest, TheCurrentNameWinsWhenFoundForwardElseTheFirstStoredMatch)
{
    // (old, current, other): the forward search from "other" meets neither; the full search takes the
    // first of the two in stored order.
    StoredObject oldFirst("Base", "Projector");
    oldFirst.AddInts({{"m_IsOrthoGraphic", 5}, {"m_Orthographic", 7}, {"other", 1}});
    EXPECT_EQ(ReadRenamed("Projector", "m_Orthographic", oldFirst), 5);

    // (other, old, current): the forward search from "other" reaches the current name.
    StoredObject currentLast("Base", "Projector");
    currentLast.AddInts({{"other", 1}, {"m_IsOrthoGraphic", 5}, {"m_Orthographic", 7}});
    EXPECT_EQ(ReadRenamed("Projector", "m_Orthographic", currentLast), 7);
}

TEST_F(FieldRenameTest, RegistrationsAreSetsAndFindToleratesANullRegistry)
{
    EXPECT_EQ(FieldRenameRegistry::Find(nullptr, "Camera", "orthographic"), nullptr);
    EXPECT_EQ(FieldRenameRegistry::Find(GetFieldRenameRegistry(), "Camera", "m_Unknown"), nullptr);

    // Keys and names compare by text.
    std::string type = "PhysicsManager", field = "m_DefaultSolverVelocityIterations";
    const FieldRenameRegistry::OldNameSet* names =
        FieldRenameRegistry::Find(GetFieldRenameRegistry(), type.c_str(), field.c_str());
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->size(), 2u);

    size_t entries = GetFieldRenameRegistry()->GetEntryCount();
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    RegisterFieldRename("Camera", std::string("is ortho graphic").c_str(), "orthographic");
    EXPECT_EQ(GetFieldRenameRegistry()->GetEntryCount(), entries);
    EXPECT_EQ(FieldRenameRegistry::Find(GetFieldRenameRegistry(), "Camera", "orthographic")->size(), 1u);

    // A copying registry keeps its own copies; a name given twice is kept once.
    FieldRenameRegistry copying(true);
    std::string oldName = "m_Old";
    copying.Add("Thing", oldName.c_str(), "m_New");
    copying.Add("Thing", oldName.c_str(), "m_New");
    oldName = "m_Xyz";
    const FieldRenameRegistry::OldNameSet* copied = FieldRenameRegistry::Find(&copying, "Thing", "m_New");
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->size(), 1u);
    EXPECT_STREQ(*copied->begin(), "m_Old");
}

TEST_F(FieldRenameTest, ARenameForDerivedTypesReachesTheConcreteClassesOnly)
{
    CreateClassRegistry();
    TypeRecord joint{}, anchored{}, hinge{}, spring{};
    ClassRegistry::RegisterType(MakeTypeRegistration(joint, nullptr, "Joint2D", 229, nullptr, 32, true));
    ClassRegistry::RegisterType(
        MakeTypeRegistration(anchored, &joint, "AnchoredJoint2D", 229 + 1000, nullptr, 32, true));
    ClassRegistry::RegisterType(MakeTypeRegistration(hinge, &anchored, "HingeJoint2D", 233, nullptr, 32));
    ClassRegistry::RegisterType(MakeTypeRegistration(spring, &joint, "SpringJoint2D", 231, nullptr, 32));
    ClassRegistry::BuildRuntimeTypeIndices();

    RegisterFieldRenameForDerivedTypes("Joint2D", "m_CollideConnected", "m_EnableCollision");
    RegisterFieldRenameForDerivedTypes("NoSuchClass", "a", "b");
    const FieldRenameRegistry* registry = GetFieldRenameRegistry();
    EXPECT_NE(FieldRenameRegistry::Find(registry, "HingeJoint2D", "m_EnableCollision"), nullptr);
    EXPECT_NE(FieldRenameRegistry::Find(registry, "SpringJoint2D", "m_EnableCollision"), nullptr);
    EXPECT_EQ(FieldRenameRegistry::Find(registry, "Joint2D", "m_EnableCollision"), nullptr);
    EXPECT_EQ(FieldRenameRegistry::Find(registry, "AnchoredJoint2D", "m_EnableCollision"), nullptr);
    EXPECT_EQ(FieldRenameRegistry::Find(registry, "NoSuchClass", "b"), nullptr);

    StoredObject stored("Base", "HingeJoint2D");
    stored.AddInts({{"m_CollideConnected", 1}});
    EXPECT_EQ(ReadRenamed("HingeJoint2D", "m_EnableCollision", stored), 1);
    DestroyClassRegistry();
}
