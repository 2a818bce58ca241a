#pragma once

// The engine's built-in messages beyond the game-object and transform messages, one descriptor each,
// declared in the order engine modules register them. Their table below is referenced by the object
// library's set-up, so a static link keeps every one of them: the ids depend on the whole list.

#include "Runtime/Objects/Messages/GameObjectMessages.h"
#include "Runtime/Objects/Messages/TransformMessages.h"

// The records the classes named as parameter types register into (as Component does with
// g_ComponentTypeRecord): their classes live in libraries above this one, and the messages name them
// from static initialisation on. Mesh, a core class row, binds its class to g_MeshTypeRecord when its
// library installs it.
extern TypeRecord g_GameObjectTypeRecord;
extern TypeRecord g_MeshTypeRecord;
extern TypeRecord g_ColliderTypeRecord;
extern TypeRecord g_Collider2DTypeRecord;
extern TypeRecord g_Joint2DTypeRecord;
extern TypeRecord g_CompositeCollider2DTypeRecord;

extern MessageDescriptor g_PreCullMessage;
extern MessageDescriptor g_PostRenderMessage;
extern MessageDescriptor g_PreRenderMessage;
extern MessageDescriptor g_WillRenderObjectMessage;
extern MessageDescriptor g_DidModifyMeshDeleteMessage;
extern MessageDescriptor g_DidModifyMeshBoundsMessage;
extern MessageDescriptor g_DidModifyMeshMessage;
extern MessageDescriptor g_MeshFilterChangedMessage;
extern MessageDescriptor g_SetPolygon2DMessage;
extern MessageDescriptor g_SpriteTilingPropertyChangeMessage;
extern MessageDescriptor g_BecameVisibleMessage;
extern MessageDescriptor g_BecameInvisibleMessage;
extern MessageDescriptor g_TriggerEnterMessage;
extern MessageDescriptor g_TriggerExitMessage;
extern MessageDescriptor g_TriggerStayMessage;
extern MessageDescriptor g_CollisionEnterMessage;
extern MessageDescriptor g_CollisionExitMessage;
extern MessageDescriptor g_CollisionStayMessage;
extern MessageDescriptor g_JointBreakMessage;
extern MessageDescriptor g_DidVelocityChangeMessage;
extern MessageDescriptor g_ParticleCollisionMessage;
extern MessageDescriptor g_ParticleTriggerMessage;
extern MessageDescriptor g_AnimatorMoveMessage;
extern MessageDescriptor g_AnimatorMoveBuiltinMessage;
extern MessageDescriptor g_AnimatorIKMessage;
extern MessageDescriptor g_ApplicationPauseMessage;
extern MessageDescriptor g_ApplicationFocusMessage;
extern MessageDescriptor g_ApplicationQuitMessage;
extern MessageDescriptor g_ServerInitializedMessage;
extern MessageDescriptor g_PlayerConnectedMessage;
extern MessageDescriptor g_ConnectedToServerMessage;
extern MessageDescriptor g_PlayerDisconnectedMessage;
extern MessageDescriptor g_DisconnectedFromServerMessage;
extern MessageDescriptor g_FailedToConnectMessage;
extern MessageDescriptor g_FailedToConnectToMasterServerMessage;
extern MessageDescriptor g_DisconnectedFromMasterServerMessage;
extern MessageDescriptor g_MasterServerEventMessage;
extern MessageDescriptor g_LevelWasLoadedMessage;
extern MessageDescriptor g_RectTransformRemovedMessage;
extern MessageDescriptor g_RectTransformDimensionsChangeMessage;
extern MessageDescriptor g_ControllerColliderHitMessage;
extern MessageDescriptor g_ForceRecreateColliderMessage;
extern MessageDescriptor g_CompositeColliderAddedMessage;
extern MessageDescriptor g_CompositeColliderRemovedMessage;
extern MessageDescriptor g_CollisionEnter2DMessage;
extern MessageDescriptor g_CollisionExit2DMessage;
extern MessageDescriptor g_CollisionStay2DMessage;
extern MessageDescriptor g_TriggerEnter2DMessage;
extern MessageDescriptor g_TriggerExit2DMessage;
extern MessageDescriptor g_TriggerStay2DMessage;
extern MessageDescriptor g_JointBreak2DMessage;
extern MessageDescriptor g_DidModifyMotionMessage;
extern MessageDescriptor g_DidDeleteMotionMessage;
extern MessageDescriptor g_DidModifyAvatarMessage;
extern MessageDescriptor g_DidModifyAnimatorControllerMessage;
extern MessageDescriptor g_DidModifyOverrideClipMessage;
extern MessageDescriptor g_TerrainChangedMessage;
extern MessageDescriptor g_CanvasGroupChangedMessage;
extern MessageDescriptor g_CanvasHierarchyChangedMessage;

// The built-in descriptors in registration order, the four game-object messages first; for tests and
// for the set-up, whose reference keeps this file linked.
constexpr int32_t kBuiltinMessageCount = 67;
const MessageDescriptor* const* GetBuiltinMessageDescriptors();
