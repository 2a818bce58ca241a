#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Records that stand for the engine classes used as parameter types; only their identity matters.
TypeRecord s_Component, s_Mesh, s_Collider, s_GameObject, s_Collider2D, s_Joint2D, s_CompositeCollider2D;

struct Declared
{
    int32_t id;
    const char* name;
    int32_t options;
    const TypeRecord* parameter;
    const char* scriptClass;
};

// The player's messages with the ids they must receive.
const Declared kPlayerMessages[] = {
    {0, "OnAnimatorIK", 13, &NonObjectTypes::Int, nullptr},
    {1, "OnAnimatorMove", 13, nullptr, nullptr},
    {2, "OnCollisionEnter", 9, &NonObjectTypes::Collision, nullptr},
    {3, "OnCollisionEnter2D", 9, &NonObjectTypes::Collision2D, nullptr},
    {4, "OnCollisionExit", 9, &NonObjectTypes::Collision, nullptr},
    {5, "OnCollisionExit2D", 9, &NonObjectTypes::Collision2D, nullptr},
    {6, "OnCollisionStay", 9, &NonObjectTypes::Collision, nullptr},
    {7, "OnCollisionStay2D", 9, &NonObjectTypes::Collision2D, nullptr},
    {8, "OnDidVelocityChange", 12, &NonObjectTypes::Vector3f, nullptr},
    {9, "OnTransformChanged", 8, &NonObjectTypes::Int, nullptr},
    {10, "OnTriggerStay", 9, &s_Collider, nullptr},
    {11, "OnWillRenderObject", 13, nullptr, nullptr},
    {12, "ForceRecreateCollider", 0, nullptr, nullptr},
    {13, "OnAnimatorMoveBuiltin", 0, &NonObjectTypes::RootMotionData, nullptr},
    {14, "OnApplicationFocus", 1, &NonObjectTypes::Bool, nullptr},
    {15, "OnApplicationPause", 1, &NonObjectTypes::Bool, nullptr},
    {16, "OnApplicationQuit", 1, nullptr, nullptr},
    {17, "OnBecameInvisible", 1, nullptr, nullptr},
    {18, "OnBecameVisible", 1, nullptr, nullptr},
    {19, "OnBeforeTransformParentChanged", 1, nullptr, nullptr},
    {20, "OnCanvasGroupChanged", 1, nullptr, nullptr},
    {21, "OnCanvasHierarchyChanged", 1, nullptr, nullptr},
    {22, "OnCompositeColliderAdded", 0, &s_CompositeCollider2D, nullptr},
    {23, "OnCompositeColliderRemoved", 0, &s_CompositeCollider2D, nullptr},
    {24, "OnConnectedToServer", 1, nullptr, nullptr},
    {25, "OnControllerColliderHit", 1, &ScriptObjectArgumentTag::s_Type, nullptr},
    {26, "OnCullSceneChanged", 0, nullptr, nullptr},
    {27, "OnDidAddComponent", 0, &s_Component, nullptr},
    {28, "OnDidDeleteMotion", 0, nullptr, nullptr},
    {29, "OnDidModifyAnimatorController", 0, nullptr, nullptr},
    {30, "OnDidModifyAvatar", 0, nullptr, nullptr},
    {31, "OnDidModifyMesh", 0, nullptr, nullptr},
    {32, "OnDidModifyMeshBounds", 0, nullptr, nullptr},
    {33, "OnDidModifyMeshDelete", 0, &s_Mesh, nullptr},
    {34, "OnDidModifyMotion", 0, nullptr, nullptr},
    {35, "OnDidModifyOverrideClip", 0, nullptr, nullptr},
    {36, "OnDidRemoveComponent", 0, &s_Component, nullptr},
    {37, "OnDisconnectedFromMasterServer", 1, &NonObjectTypes::Int, "NetworkDisconnection"},
    {38, "OnDisconnectedFromServer", 1, &NonObjectTypes::Int, "NetworkDisconnection"},
    {39, "OnFailedToConnect", 1, &NonObjectTypes::Int, "NetworkConnectionError"},
    {40, "OnFailedToConnectToMasterServer", 1, &NonObjectTypes::Int, "NetworkConnectionError"},
    {41, "OnJointBreak", 1, &NonObjectTypes::Float, nullptr},
    {42, "OnJointBreak2D", 1, &s_Joint2D, nullptr},
    {43, "OnLayersChanged", 0, nullptr, nullptr},
    {44, "OnLevelWasLoaded", 1, &NonObjectTypes::Int, nullptr},
    {45, "OnMasterServerEvent", 1, &NonObjectTypes::Int, "MasterServerEvent"},
    {46, "OnMeshFilterChanged", 0, nullptr, nullptr},
    {47, "OnParticleCollision", 1, &s_GameObject, nullptr},
    {48, "OnParticleTrigger", 1, nullptr, nullptr},
    {49, "OnPlayerConnected", 1, &NonObjectTypes::Int, "NetworkPlayer"},
    {50, "OnPlayerDisconnected", 1, &NonObjectTypes::Int, "NetworkPlayer"},
    {51, "OnPostRender", 5, nullptr, nullptr},
    {52, "OnPreCull", 5, nullptr, nullptr},
    {53, "OnPreRender", 5, nullptr, nullptr},
    {54, "OnRectTransformDimensionsChange", 1, nullptr, nullptr},
    {55, "OnRectTransformRemoved", 1, nullptr, nullptr},
    {56, "OnServerInitialized", 1, &NonObjectTypes::Int, "NetworkPlayer"},
    {57, "OnSetPolygon2D", 0, &NonObjectTypes::Polygon2D, nullptr},
    {58, "OnSpriteTilingPropertyChange", 0, &SpriteTilingArgumentTag::s_Type, nullptr},
    {59, "OnTerrainChanged", 1, &NonObjectTypes::Int, "TerrainChangedFlags"},
    {60, "OnTransformChildrenChanged", 1, nullptr, nullptr},
    {61, "OnTransformParentChanged", 1, nullptr, nullptr},
    {62, "OnTriggerEnter", 1, &s_Collider, nullptr},
    {63, "OnTriggerEnter2D", 1, &s_Collider2D, nullptr},
    {64, "OnTriggerExit", 1, &s_Collider, nullptr},
    {65, "OnTriggerExit2D", 1, &s_Collider2D, nullptr},
    {66, "OnTriggerStay2D", 1, &s_Collider2D, nullptr},
};

struct TestMessages
{
    MessageList list{kLabelTempAlloc};
    std::vector<std::unique_ptr<MessageDescriptor>> owned;

    MessageDescriptor& Declare(const char* name, int32_t options, const TypeRecord* parameter = nullptr,
                               const char* scriptClass = nullptr)
    {
        owned.push_back(std::make_unique<MessageDescriptor>(list, name, options, parameter, scriptClass));
        return *owned.back();
    }
};
} // namespace

TEST(MessageIdTest, MaskedMessagesComeFirstThenEachGroupInByteOrderOfTheNames)
{
    TestMessages messages;
    // Declared last to first: the ids depend on options and names only.
    for (int i = int(std::size(kPlayerMessages)) - 1; i >= 0; --i)
    {
        const Declared& d = kPlayerMessages[i];
        messages.Declare(d.name, d.options, d.parameter, d.scriptClass);
    }
    for (const auto& descriptor : messages.owned)
        EXPECT_EQ(descriptor->messageID, -1);

    CoreLogCapture capture;
    EXPECT_EQ(AssignMessageIds(messages.list), 12);
    EXPECT_EQ(GetMaskedMessageCount(), 12);
    EXPECT_TRUE(capture.Lines().empty());
    ASSERT_EQ(messages.list.size(), 67u);
    for (const Declared& d : kPlayerMessages)
    {
        EXPECT_STREQ(messages.list[d.id]->name, d.name);
        EXPECT_EQ(messages.list[d.id]->messageID, d.id);
    }
}

TEST(MessageIdTest, ConflictingDefinitionsAreReportedAndEachKeepsAnIdOfItsOwn)
{
    TestMessages messages;
    MessageDescriptor& first = messages.Declare("OnJointBreak", 1, &NonObjectTypes::Float);
    MessageDescriptor& otherParameter = messages.Declare("OnJointBreak", 1, &NonObjectTypes::Int);
    MessageDescriptor& otherScriptClass = messages.Declare("OnJointBreak", 1, &NonObjectTypes::Float, "NetworkPlayer");
    MessageDescriptor& otherOptions = messages.Declare("OnJointBreak", 5, &NonObjectTypes::Float);
    MessageDescriptor& same = messages.Declare("OnJointBreak", 1, &NonObjectTypes::Float);
    messages.Declare("ForceRecreateCollider", 0);

    CoreLogCapture capture;
    AssignMessageIds(messages.list);

    const std::string definitions = "There are conflicting definitions of the message: OnJointBreak. The parameter of "
                                    "one message has to be the same across all definitions of that message.";
    EXPECT_EQ(capture.Count(definitions), 2u);
    EXPECT_EQ(capture.Count("There are conflicting options of the message: OnJointBreak"), 1u);
    EXPECT_EQ(capture.Lines().size(), 3u);
    for (const CapturedLogLine& line : capture.Lines())
        EXPECT_EQ(line.mode & kLogModeError, kLogModeError);

    // ForceRecreateCollider first, then the five definitions in their declaration order.
    const MessageDescriptor* inOrder[] = {&first, &otherParameter, &otherScriptClass, &otherOptions, &same};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(inOrder[i]->messageID, i + 1);
}

TEST(MessageIdTest, MaskedMessagesBeyondOneMaskWordAreNumberedWithTheOthers)
{
    TestMessages messages;
    std::vector<std::string> names;
    for (int i = 0; i < 33; ++i)
        names.push_back("OnMasked" + std::string(1, char('A' + i / 26)) + std::string(1, char('a' + i % 26)));
    for (const std::string& name : names)
        messages.Declare(name.c_str(), MessageOptionUseMask | MessageOptionToScripts);
    MessageDescriptor& unmasked = messages.Declare("OnZeta", 0);
    MessageDescriptor& early = messages.Declare("OnAlpha", 0);

    CoreLogCapture capture;
    EXPECT_EQ(AssignMessageIds(messages.list), kMaxMaskedMessages);

    MessageDescriptor& last = *messages.owned[32];
    EXPECT_EQ(capture.Count("The message: " + names[32] +
                            " cannot take part in the handled-message mask, which holds at most 32 messages."),
              1u);
    EXPECT_EQ(last.options, int32_t(MessageOptionToScripts));
    // Sorted among the unmasked names: OnAlpha < OnMaskedBg < OnZeta.
    EXPECT_EQ(early.messageID, 32);
    EXPECT_EQ(last.messageID, 33);
    EXPECT_EQ(unmasked.messageID, 34);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(messages.owned[i]->messageID, i);
}
