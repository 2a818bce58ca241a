#include "Runtime/Objects/Messages/BuiltinMessages.h"

#include "Runtime/Objects/Registration/NonObjectTypes.h"

constinit TypeRecord g_GameObjectTypeRecord{};
constinit TypeRecord g_MeshTypeRecord{};
constinit TypeRecord g_ColliderTypeRecord{};
constinit TypeRecord g_Collider2DTypeRecord{};
constinit TypeRecord g_Joint2DTypeRecord{};
constinit TypeRecord g_CompositeCollider2DTypeRecord{};

// Registration order is declaration order within this file; the game-object and transform messages have
// files of their own, which the table below keeps linked.
MessageDescriptor g_PreCullMessage("OnPreCull", MessageOptionToScripts | MessageOptionEnabledOnly);
MessageDescriptor g_PostRenderMessage("OnPostRender", MessageOptionToScripts | MessageOptionEnabledOnly);
MessageDescriptor g_PreRenderMessage("OnPreRender", MessageOptionToScripts | MessageOptionEnabledOnly);
MessageDescriptor g_WillRenderObjectMessage("OnWillRenderObject",
                                            MessageOptionToScripts | MessageOptionEnabledOnly | MessageOptionUseMask);
MessageDescriptor g_DidModifyMeshDeleteMessage("OnDidModifyMeshDelete", MessageOptionNone, &g_MeshTypeRecord);
MessageDescriptor g_DidModifyMeshBoundsMessage("OnDidModifyMeshBounds", MessageOptionNone);
MessageDescriptor g_DidModifyMeshMessage("OnDidModifyMesh", MessageOptionNone);
MessageDescriptor g_MeshFilterChangedMessage("OnMeshFilterChanged", MessageOptionNone);
MessageDescriptor g_SetPolygon2DMessage("OnSetPolygon2D", MessageOptionNone, &NonObjectTypes::Polygon2D);
MessageDescriptor g_SpriteTilingPropertyChangeMessage("OnSpriteTilingPropertyChange", MessageOptionNone,
                                                      &SpriteTilingArgumentTag::s_Type);
MessageDescriptor g_BecameVisibleMessage("OnBecameVisible", MessageOptionToScripts);
MessageDescriptor g_BecameInvisibleMessage("OnBecameInvisible", MessageOptionToScripts);
MessageDescriptor g_TriggerEnterMessage("OnTriggerEnter", MessageOptionToScripts, &g_ColliderTypeRecord);
MessageDescriptor g_TriggerExitMessage("OnTriggerExit", MessageOptionToScripts, &g_ColliderTypeRecord);
MessageDescriptor g_TriggerStayMessage("OnTriggerStay", MessageOptionToScripts | MessageOptionUseMask,
                                       &g_ColliderTypeRecord);
MessageDescriptor g_CollisionEnterMessage("OnCollisionEnter", MessageOptionToScripts | MessageOptionUseMask,
                                          &NonObjectTypes::Collision);
MessageDescriptor g_CollisionExitMessage("OnCollisionExit", MessageOptionToScripts | MessageOptionUseMask,
                                         &NonObjectTypes::Collision);
MessageDescriptor g_CollisionStayMessage("OnCollisionStay", MessageOptionToScripts | MessageOptionUseMask,
                                         &NonObjectTypes::Collision);
MessageDescriptor g_JointBreakMessage("OnJointBreak", MessageOptionToScripts, &NonObjectTypes::Float);
MessageDescriptor g_DidVelocityChangeMessage("OnDidVelocityChange", MessageOptionEnabledOnly | MessageOptionUseMask,
                                             &NonObjectTypes::Vector3f);
MessageDescriptor g_ParticleCollisionMessage("OnParticleCollision", MessageOptionToScripts, &g_GameObjectTypeRecord);
MessageDescriptor g_ParticleTriggerMessage("OnParticleTrigger", MessageOptionToScripts);
MessageDescriptor g_AnimatorMoveMessage("OnAnimatorMove",
                                        MessageOptionToScripts | MessageOptionEnabledOnly | MessageOptionUseMask);
MessageDescriptor g_AnimatorMoveBuiltinMessage("OnAnimatorMoveBuiltin", MessageOptionNone,
                                               &NonObjectTypes::RootMotionData);
MessageDescriptor g_AnimatorIKMessage("OnAnimatorIK",
                                      MessageOptionToScripts | MessageOptionEnabledOnly | MessageOptionUseMask,
                                      &NonObjectTypes::Int);
MessageDescriptor g_ApplicationPauseMessage("OnApplicationPause", MessageOptionToScripts, &NonObjectTypes::Bool);
MessageDescriptor g_ApplicationFocusMessage("OnApplicationFocus", MessageOptionToScripts, &NonObjectTypes::Bool);
MessageDescriptor g_ApplicationQuitMessage("OnApplicationQuit", MessageOptionToScripts);
MessageDescriptor g_ServerInitializedMessage("OnServerInitialized", MessageOptionToScripts, &NonObjectTypes::Int,
                                             "NetworkPlayer");
MessageDescriptor g_PlayerConnectedMessage("OnPlayerConnected", MessageOptionToScripts, &NonObjectTypes::Int,
                                           "NetworkPlayer");
MessageDescriptor g_ConnectedToServerMessage("OnConnectedToServer", MessageOptionToScripts);
MessageDescriptor g_PlayerDisconnectedMessage("OnPlayerDisconnected", MessageOptionToScripts, &NonObjectTypes::Int,
                                              "NetworkPlayer");
MessageDescriptor g_DisconnectedFromServerMessage("OnDisconnectedFromServer", MessageOptionToScripts,
                                                  &NonObjectTypes::Int, "NetworkDisconnection");
MessageDescriptor g_FailedToConnectMessage("OnFailedToConnect", MessageOptionToScripts, &NonObjectTypes::Int,
                                           "NetworkConnectionError");
MessageDescriptor g_FailedToConnectToMasterServerMessage("OnFailedToConnectToMasterServer", MessageOptionToScripts,
                                                         &NonObjectTypes::Int, "NetworkConnectionError");
MessageDescriptor g_DisconnectedFromMasterServerMessage("OnDisconnectedFromMasterServer", MessageOptionToScripts,
                                                        &NonObjectTypes::Int, "NetworkDisconnection");
MessageDescriptor g_MasterServerEventMessage("OnMasterServerEvent", MessageOptionToScripts, &NonObjectTypes::Int,
                                             "MasterServerEvent");
MessageDescriptor g_LevelWasLoadedMessage("OnLevelWasLoaded", MessageOptionToScripts, &NonObjectTypes::Int);
MessageDescriptor g_RectTransformRemovedMessage("OnRectTransformRemoved", MessageOptionToScripts);
MessageDescriptor g_RectTransformDimensionsChangeMessage("OnRectTransformDimensionsChange", MessageOptionToScripts);
MessageDescriptor g_ControllerColliderHitMessage("OnControllerColliderHit", MessageOptionToScripts,
                                                 &ScriptObjectArgumentTag::s_Type);
MessageDescriptor g_ForceRecreateColliderMessage("ForceRecreateCollider", MessageOptionNone);
MessageDescriptor g_CompositeColliderAddedMessage("OnCompositeColliderAdded", MessageOptionNone,
                                                  &g_CompositeCollider2DTypeRecord);
MessageDescriptor g_CompositeColliderRemovedMessage("OnCompositeColliderRemoved", MessageOptionNone,
                                                    &g_CompositeCollider2DTypeRecord);
MessageDescriptor g_CollisionEnter2DMessage("OnCollisionEnter2D", MessageOptionToScripts | MessageOptionUseMask,
                                            &NonObjectTypes::Collision2D);
MessageDescriptor g_CollisionExit2DMessage("OnCollisionExit2D", MessageOptionToScripts | MessageOptionUseMask,
                                           &NonObjectTypes::Collision2D);
MessageDescriptor g_CollisionStay2DMessage("OnCollisionStay2D", MessageOptionToScripts | MessageOptionUseMask,
                                           &NonObjectTypes::Collision2D);
MessageDescriptor g_TriggerEnter2DMessage("OnTriggerEnter2D", MessageOptionToScripts, &g_Collider2DTypeRecord);
MessageDescriptor g_TriggerExit2DMessage("OnTriggerExit2D", MessageOptionToScripts, &g_Collider2DTypeRecord);
MessageDescriptor g_TriggerStay2DMessage("OnTriggerStay2D", MessageOptionToScripts, &g_Collider2DTypeRecord);
MessageDescriptor g_JointBreak2DMessage("OnJointBreak2D", MessageOptionToScripts, &g_Joint2DTypeRecord);
MessageDescriptor g_DidModifyMotionMessage("OnDidModifyMotion", MessageOptionNone);
MessageDescriptor g_DidDeleteMotionMessage("OnDidDeleteMotion", MessageOptionNone);
MessageDescriptor g_DidModifyAvatarMessage("OnDidModifyAvatar", MessageOptionNone);
MessageDescriptor g_DidModifyAnimatorControllerMessage("OnDidModifyAnimatorController", MessageOptionNone);
MessageDescriptor g_DidModifyOverrideClipMessage("OnDidModifyOverrideClip", MessageOptionNone);
MessageDescriptor g_TerrainChangedMessage("OnTerrainChanged", MessageOptionToScripts, &NonObjectTypes::Int,
                                          "TerrainChangedFlags");
MessageDescriptor g_CanvasGroupChangedMessage("OnCanvasGroupChanged", MessageOptionToScripts);
MessageDescriptor g_CanvasHierarchyChangedMessage("OnCanvasHierarchyChanged", MessageOptionToScripts);

namespace
{
const MessageDescriptor* const kBuiltinMessages[kBuiltinMessageCount] = {
    &g_LayersChangedMessage,
    &g_CullSceneChangedMessage,
    &g_DidAddComponentMessage,
    &g_DidRemoveComponentMessage,
    &g_PreCullMessage,
    &g_PostRenderMessage,
    &g_PreRenderMessage,
    &g_WillRenderObjectMessage,
    &g_DidModifyMeshDeleteMessage,
    &g_DidModifyMeshBoundsMessage,
    &g_DidModifyMeshMessage,
    &g_MeshFilterChangedMessage,
    &g_SetPolygon2DMessage,
    &g_SpriteTilingPropertyChangeMessage,
    &g_BecameVisibleMessage,
    &g_BecameInvisibleMessage,
    &g_TriggerEnterMessage,
    &g_TriggerExitMessage,
    &g_TriggerStayMessage,
    &g_CollisionEnterMessage,
    &g_CollisionExitMessage,
    &g_CollisionStayMessage,
    &g_JointBreakMessage,
    &g_DidVelocityChangeMessage,
    &g_ParticleCollisionMessage,
    &g_ParticleTriggerMessage,
    &g_AnimatorMoveMessage,
    &g_AnimatorMoveBuiltinMessage,
    &g_AnimatorIKMessage,
    &g_ApplicationPauseMessage,
    &g_ApplicationFocusMessage,
    &g_ApplicationQuitMessage,
    &g_ServerInitializedMessage,
    &g_PlayerConnectedMessage,
    &g_ConnectedToServerMessage,
    &g_PlayerDisconnectedMessage,
    &g_DisconnectedFromServerMessage,
    &g_FailedToConnectMessage,
    &g_FailedToConnectToMasterServerMessage,
    &g_DisconnectedFromMasterServerMessage,
    &g_MasterServerEventMessage,
    &g_LevelWasLoadedMessage,
    &g_TransformChangedMessage,
    &g_BeforeTransformParentChangedMessage,
    &g_TransformParentChangedMessage,
    &g_TransformChildrenChangedMessage,
    &g_RectTransformRemovedMessage,
    &g_RectTransformDimensionsChangeMessage,
    &g_ControllerColliderHitMessage,
    &g_ForceRecreateColliderMessage,
    &g_CompositeColliderAddedMessage,
    &g_CompositeColliderRemovedMessage,
    &g_CollisionEnter2DMessage,
    &g_CollisionExit2DMessage,
    &g_CollisionStay2DMessage,
    &g_TriggerEnter2DMessage,
    &g_TriggerExit2DMessage,
    &g_TriggerStay2DMessage,
    &g_JointBreak2DMessage,
    &g_DidModifyMotionMessage,
    &g_DidDeleteMotionMessage,
    &g_DidModifyAvatarMessage,
    &g_DidModifyAnimatorControllerMessage,
    &g_DidModifyOverrideClipMessage,
    &g_TerrainChangedMessage,
    &g_CanvasGroupChangedMessage,
    &g_CanvasHierarchyChangedMessage,
};
} // namespace

const MessageDescriptor* const* GetBuiltinMessageDescriptors()
{
    return kBuiltinMessages;
}
