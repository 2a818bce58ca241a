#pragma once

// The records of component classes that the requirement tables name but that libraries above this one
// implement (physics, audio, particles, UI and the others). Each record is constant-initialised and
// reads as unregistered until its class registers; the owning library binds its class to the record
// (`TypeRecord& Rigidbody::s_Type = g_RigidbodyTypeRecord;`) and registers it under the class's own
// name, persistent type id and base. Until then every rule naming the class is skipped.
//
// Classes of the core class table (Transform, Camera, MeshRenderer ...) are not here: the tables take
// them from their rows (GetCoreClassType).

#include "Runtime/Objects/Messages/BuiltinMessages.h"
#include "Runtime/Objects/TypeRecord.h"

// 3D physics: rigid bodies, colliders, joints, forces, cloth.
extern TypeRecord g_RigidbodyTypeRecord;
extern TypeRecord g_ColliderTypeRecord;
extern TypeRecord g_BoxColliderTypeRecord;
extern TypeRecord g_SphereColliderTypeRecord;
extern TypeRecord g_MeshColliderTypeRecord;
extern TypeRecord g_CapsuleColliderTypeRecord;
extern TypeRecord g_CharacterControllerTypeRecord;
extern TypeRecord g_WheelColliderTypeRecord;
extern TypeRecord g_TerrainColliderTypeRecord;
extern TypeRecord g_JointTypeRecord;
extern TypeRecord g_HingeJointTypeRecord;
extern TypeRecord g_FixedJointTypeRecord;
extern TypeRecord g_SpringJointTypeRecord;
extern TypeRecord g_CharacterJointTypeRecord;
extern TypeRecord g_ConfigurableJointTypeRecord;
extern TypeRecord g_ConstantForceTypeRecord;
extern TypeRecord g_ClothTypeRecord;

// 2D physics: bodies, colliders, joints, effectors and the fixed-step behaviours.
extern TypeRecord g_Rigidbody2DTypeRecord;
extern TypeRecord g_Collider2DTypeRecord;
extern TypeRecord g_CircleCollider2DTypeRecord;
extern TypeRecord g_BoxCollider2DTypeRecord;
extern TypeRecord g_EdgeCollider2DTypeRecord;
extern TypeRecord g_CapsuleCollider2DTypeRecord;
extern TypeRecord g_CompositeCollider2DTypeRecord;
extern TypeRecord g_PolygonCollider2DTypeRecord;
extern TypeRecord g_Joint2DTypeRecord;
extern TypeRecord g_AnchoredJoint2DTypeRecord;
extern TypeRecord g_SpringJoint2DTypeRecord;
extern TypeRecord g_DistanceJoint2DTypeRecord;
extern TypeRecord g_FrictionJoint2DTypeRecord;
extern TypeRecord g_HingeJoint2DTypeRecord;
extern TypeRecord g_RelativeJoint2DTypeRecord;
extern TypeRecord g_SliderJoint2DTypeRecord;
extern TypeRecord g_TargetJoint2DTypeRecord;
extern TypeRecord g_FixedJoint2DTypeRecord;
extern TypeRecord g_WheelJoint2DTypeRecord;
extern TypeRecord g_PhysicsUpdateBehaviour2DTypeRecord;
extern TypeRecord g_ConstantForce2DTypeRecord;
extern TypeRecord g_Effector2DTypeRecord;

// Audio: the abstract source-or-listener base, its classes, the filters and reverb zones.
extern TypeRecord g_AudioBehaviourTypeRecord;
extern TypeRecord g_AudioListenerTypeRecord;
extern TypeRecord g_AudioSourceTypeRecord;
extern TypeRecord g_AudioReverbZoneTypeRecord;
extern TypeRecord g_AudioLowPassFilterTypeRecord;
extern TypeRecord g_AudioHighPassFilterTypeRecord;
extern TypeRecord g_AudioDistortionFilterTypeRecord;
extern TypeRecord g_AudioEchoFilterTypeRecord;
extern TypeRecord g_AudioChorusFilterTypeRecord;
extern TypeRecord g_AudioReverbFilterTypeRecord;

// Particles, current and legacy.
extern TypeRecord g_ParticleSystemTypeRecord;
extern TypeRecord g_ParticleSystemRendererTypeRecord;
extern TypeRecord g_WorldParticleColliderTypeRecord;
extern TypeRecord g_EllipsoidParticleEmitterTypeRecord;
extern TypeRecord g_ParticleAnimatorTypeRecord;
extern TypeRecord g_ParticleRendererTypeRecord;

// UI, text, sprites, video and navigation.
extern TypeRecord g_CanvasTypeRecord;
extern TypeRecord g_TextMeshTypeRecord;
extern TypeRecord g_SpriteMaskTypeRecord;
extern TypeRecord g_VideoPlayerTypeRecord;
extern TypeRecord g_OffMeshLinkTypeRecord;

// Six classes of the engine's authoring side that the built-in requirement pairs name but that the
// player never has: five that require Rigidbody, one that requires Transform. Nothing registers these
// records, so their pairs are always skipped.
constexpr uint32_t kAbsentFromPlayerClassCount = 6;
extern TypeRecord g_AbsentFromPlayerTypeRecords[kAbsentFromPlayerClassCount];
