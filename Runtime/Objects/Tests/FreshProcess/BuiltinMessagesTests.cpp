// The built-in message table as the process starts: ids unassigned until the message table is built.

#include "Runtime/Objects/Messages/BuiltinMessages.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/NonObjectTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{
struct Row
{
    const char* name;
    const TypeRecord* parameterType;
    int32_t options;
    const char* scriptClass;
};

const MessageDescriptor* FindDescriptor(const char* name)
{
    for (const MessageDescriptor* descriptor : GetMessageList())
    {
        if (std::strcmp(descriptor->name, name) == 0)
            return descriptor;
    }
    return nullptr;
}
} // namespace

TEST(BuiltinMessages, EveryRowIsDeclaredOnceWithItsTypeOptionsAndScriptClass)
{
    SetupObjectsLibrary();
    const Row rows[] = {
        {"OnLayersChanged", nullptr, 0, nullptr},
        {"OnCullSceneChanged", nullptr, 0, nullptr},
        {"OnDidAddComponent", &g_ComponentTypeRecord, 0, nullptr},
        {"OnDidRemoveComponent", &g_ComponentTypeRecord, 0, nullptr},
        {"OnPreCull", nullptr, 5, nullptr},
        {"OnPostRender", nullptr, 5, nullptr},
        {"OnPreRender", nullptr, 5, nullptr},
        {"OnWillRenderObject", nullptr, 13, nullptr},
        {"OnDidModifyMeshDelete", &g_MeshTypeRecord, 0, nullptr},
        {"OnDidModifyMeshBounds", nullptr, 0, nullptr},
        {"OnDidModifyMesh", nullptr, 0, nullptr},
        {"OnMeshFilterChanged", nullptr, 0, nullptr},
        {"OnSetPolygon2D", &NonObjectTypes::Polygon2D, 0, nullptr},
        {"OnSpriteTilingPropertyChange", &SpriteTilingArgumentTag::s_Type, 0, nullptr},
        {"OnBecameVisible", nullptr, 1, nullptr},
        {"OnBecameInvisible", nullptr, 1, nullptr},
        {"OnTriggerEnter", &g_ColliderTypeRecord, 1, nullptr},
        {"OnTriggerExit", &g_ColliderTypeRecord, 1, nullptr},
        {"OnTriggerStay", &g_ColliderTypeRecord, 9, nullptr},
        {"OnCollisionEnter", &NonObjectTypes::Collision, 9, nullptr},
        {"OnCollisionExit", &NonObjectTypes::Collision, 9, nullptr},
        {"OnCollisionStay", &NonObjectTypes::Collision, 9, nullptr},
        {"OnJointBreak", &NonObjectTypes::Float, 1, nullptr},
        {"OnDidVelocityChange", &NonObjectTypes::Vector3f, 12, nullptr},
        {"OnParticleCollision", &g_GameObjectTypeRecord, 1, nullptr},
        {"OnParticleTrigger", nullptr, 1, nullptr},
        {"OnAnimatorMove", nullptr, 13, nullptr},
        {"OnAnimatorMoveBuiltin", &NonObjectTypes::RootMotionData, 0, nullptr},
        {"OnAnimatorIK", &NonObjectTypes::Int, 13, nullptr},
        {"OnApplicationPause", &NonObjectTypes::Bool, 1, nullptr},
        {"OnApplicationFocus", &NonObjectTypes::Bool, 1, nullptr},
        {"OnApplicationQuit", nullptr, 1, nullptr},
        {"OnServerInitialized", &NonObjectTypes::Int, 1, "NetworkPlayer"},
        {"OnPlayerConnected", &NonObjectTypes::Int, 1, "NetworkPlayer"},
        {"OnConnectedToServer", nullptr, 1, nullptr},
        {"OnPlayerDisconnected", &NonObjectTypes::Int, 1, "NetworkPlayer"},
        {"OnDisconnectedFromServer", &NonObjectTypes::Int, 1, "NetworkDisconnection"},
        {"OnFailedToConnect", &NonObjectTypes::Int, 1, "NetworkConnectionError"},
        {"OnFailedToConnectToMasterServer", &NonObjectTypes::Int, 1, "NetworkConnectionError"},
        {"OnDisconnectedFromMasterServer", &NonObjectTypes::Int, 1, "NetworkDisconnection"},
        {"OnMasterServerEvent", &NonObjectTypes::Int, 1, "MasterServerEvent"},
        {"OnLevelWasLoaded", &NonObjectTypes::Int, 1, nullptr},
        {"OnTransformChanged", &NonObjectTypes::Int, 8, nullptr},
        {"OnBeforeTransformParentChanged", nullptr, 1, nullptr},
        {"OnTransformParentChanged", nullptr, 1, nullptr},
        {"OnTransformChildrenChanged", nullptr, 1, nullptr},
        {"OnRectTransformRemoved", nullptr, 1, nullptr},
        {"OnRectTransformDimensionsChange", nullptr, 1, nullptr},
        {"OnControllerColliderHit", &ScriptObjectArgumentTag::s_Type, 1, nullptr},
        {"ForceRecreateCollider", nullptr, 0, nullptr},
        {"OnCompositeColliderAdded", &g_CompositeCollider2DTypeRecord, 0, nullptr},
        {"OnCompositeColliderRemoved", &g_CompositeCollider2DTypeRecord, 0, nullptr},
        {"OnCollisionEnter2D", &NonObjectTypes::Collision2D, 9, nullptr},
        {"OnCollisionExit2D", &NonObjectTypes::Collision2D, 9, nullptr},
        {"OnCollisionStay2D", &NonObjectTypes::Collision2D, 9, nullptr},
        {"OnTriggerEnter2D", &g_Collider2DTypeRecord, 1, nullptr},
        {"OnTriggerExit2D", &g_Collider2DTypeRecord, 1, nullptr},
        {"OnTriggerStay2D", &g_Collider2DTypeRecord, 1, nullptr},
        {"OnJointBreak2D", &g_Joint2DTypeRecord, 1, nullptr},
        {"OnDidModifyMotion", nullptr, 0, nullptr},
        {"OnDidDeleteMotion", nullptr, 0, nullptr},
        {"OnDidModifyAvatar", nullptr, 0, nullptr},
        {"OnDidModifyAnimatorController", nullptr, 0, nullptr},
        {"OnDidModifyOverrideClip", nullptr, 0, nullptr},
        {"OnTerrainChanged", &NonObjectTypes::Int, 1, "TerrainChangedFlags"},
        {"OnCanvasGroupChanged", nullptr, 1, nullptr},
        {"OnCanvasHierarchyChanged", nullptr, 1, nullptr},
    };
    static_assert(sizeof(rows) / sizeof(rows[0]) == kBuiltinMessageCount);
    std::set<std::string> names;
    for (int32_t i = 0; i < kBuiltinMessageCount; ++i)
    {
        const Row& row = rows[i];
        const MessageDescriptor* descriptor = FindDescriptor(row.name);
        ASSERT_NE(descriptor, nullptr) << row.name;
        EXPECT_EQ(descriptor, GetBuiltinMessageDescriptors()[i]) << row.name;
        EXPECT_EQ(descriptor->parameterType, row.parameterType) << row.name;
        EXPECT_EQ(descriptor->options, row.options) << row.name;
        if (row.scriptClass == nullptr)
            EXPECT_EQ(descriptor->scriptParameterClassName, nullptr) << row.name;
        else
            EXPECT_STREQ(descriptor->scriptParameterClassName, row.scriptClass) << row.name;
        names.insert(row.name);
    }
    EXPECT_EQ(names.size(), size_t(kBuiltinMessageCount));
    EXPECT_EQ(GetMessageList().size(), uint32_t(kBuiltinMessageCount));
}

TEST(BuiltinMessages, IdsAreUnassignedUntilTheTableIsBuiltThenMaskedMessagesComeFirst)
{
    SetupObjectsLibrary();
    for (int32_t i = 0; i < kBuiltinMessageCount; ++i)
        EXPECT_EQ(GetBuiltinMessageDescriptors()[i]->messageID, -1) << GetBuiltinMessageDescriptors()[i]->name;

    EXPECT_EQ(AssignMessageIds(GetMessageList()), 12);
    const char* const masked[] = {"OnAnimatorIK",       "OnAnimatorMove",    "OnCollisionEnter",
                                  "OnCollisionEnter2D", "OnCollisionExit",   "OnCollisionExit2D",
                                  "OnCollisionStay",    "OnCollisionStay2D", "OnDidVelocityChange",
                                  "OnTransformChanged", "OnTriggerStay",     "OnWillRenderObject"};
    for (int32_t id = 0; id < 12; ++id)
        EXPECT_EQ(FindDescriptor(masked[id])->messageID, id) << masked[id];
    std::set<int32_t> ids;
    for (int32_t i = 0; i < kBuiltinMessageCount; ++i)
    {
        const MessageDescriptor* descriptor = GetBuiltinMessageDescriptors()[i];
        if ((descriptor->options & MessageOptionUseMask) == 0)
            EXPECT_GE(descriptor->messageID, 12) << descriptor->name;
        ids.insert(descriptor->messageID);
    }
    EXPECT_EQ(ids.size(), size_t(kBuiltinMessageCount));
}
