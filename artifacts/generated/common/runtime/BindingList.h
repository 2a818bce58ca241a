#pragma once

// The binding list: every internal call of the core classes, one row each, the one source of both
// sides. The registrars build their name and function tables from it (BindingRegistration.h),
// Tools/BindingGen prints the engine assembly's extern declarations from it, and the match test
// compares it with what the built assembly declares.
//
// A family is one macro of rows in registration order:
//
//     BINDING(class, method, access, kind, signature, parameter names, body)
//
// class: the managed namespace and class, nested classes after a '/' ("VeltoEngine.Outer/Inner");
// method: the managed name ("get_" and "set_" rows become one property of the managed class);
// access: Public, Internal or Private; kind: Static, or Instance for a member whose wrapper comes
// first; signature: a function type over the tags of BindingTypes.h; parameter names: comma-separated,
// one per parameter; body: the native function, checked against the signature.
//
// CoreBindingRegistrars.h orders the families in the table of 78 registrars.

// clang-format off

#define VELTO_OBJECT_BINDINGS(BINDING) \
    BINDING("VeltoEngine.Object", "Internal_CloneSingle", Private, Static, Object(Object), "data", Object_Internal_CloneSingle) \
    BINDING("VeltoEngine.Object", "Internal_CloneSingleWithParent", Private, Static, Object(Object, Transform, Bool), "data, parent, worldPositionStays", Object_Internal_CloneSingleWithParent) \
    BINDING("VeltoEngine.Object", "INTERNAL_CALL_Internal_InstantiateSingle", Private, Static, Object(Object, Ref<Vector3>, Ref<Quaternion>), "data, pos, rot", Object_INTERNAL_CALL_Internal_InstantiateSingle) \
    BINDING("VeltoEngine.Object", "INTERNAL_CALL_Internal_InstantiateSingleWithParent", Private, Static, Object(Object, Transform, Ref<Vector3>, Ref<Quaternion>), "data, parent, pos, rot", Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent) \
    BINDING("VeltoEngine.Object", "GetOffsetOfInstanceIDInCPlusPlusObject", Private, Static, Int(), "", Object_GetOffsetOfInstanceIDInCPlusPlusObject) \
    BINDING("VeltoEngine.Object", "EnsureRunningOnMainThread", Internal, Static, Void(), "", Object_EnsureRunningOnMainThread) \
    BINDING("VeltoEngine.Object", "get_name", Public, Instance, String(), "", Object_get_name) \
    BINDING("VeltoEngine.Object", "set_name", Public, Instance, Void(String), "value", Object_set_name) \
    BINDING("VeltoEngine.Object", "DontDestroyOnLoad", Public, Static, Void(Object), "target", Object_DontDestroyOnLoad) \
    BINDING("VeltoEngine.Object", "get_hideFlags", Public, Instance, HideFlags(), "", Object_get_hideFlags) \
    BINDING("VeltoEngine.Object", "set_hideFlags", Public, Instance, Void(HideFlags), "value", Object_set_hideFlags) \
    BINDING("VeltoEngine.Object", "ToString", Private, Static, String(Object), "obj", Object_ToString) \
    BINDING("VeltoEngine.Object", "DoesObjectWithInstanceIDExist", Internal, Static, Bool(Int), "instanceID", Object_DoesObjectWithInstanceIDExist)

#define VELTO_GAME_OBJECT_BINDINGS(BINDING) \
    BINDING("VeltoEngine.GameObject", "get_transform", Public, Instance, Transform(), "", GameObject_get_transform) \
    BINDING("VeltoEngine.GameObject", "get_layer", Public, Instance, Int(), "", GameObject_get_layer) \
    BINDING("VeltoEngine.GameObject", "set_layer", Public, Instance, Void(Int), "value", GameObject_set_layer) \
    BINDING("VeltoEngine.GameObject", "get_active", Public, Instance, Bool(), "", GameObject_get_active) \
    BINDING("VeltoEngine.GameObject", "set_active", Public, Instance, Void(Bool), "value", GameObject_SetActive) \
    BINDING("VeltoEngine.GameObject", "SetActive", Public, Instance, Void(Bool), "value", GameObject_SetActive) \
    BINDING("VeltoEngine.GameObject", "get_activeSelf", Public, Instance, Bool(), "", GameObject_get_activeSelf) \
    BINDING("VeltoEngine.GameObject", "get_activeInHierarchy", Public, Instance, Bool(), "", GameObject_get_active) \
    BINDING("VeltoEngine.GameObject", "SetActiveRecursively", Public, Instance, Void(Bool), "state", GameObject_SetActiveRecursively) \
    BINDING("VeltoEngine.GameObject", "get_isStatic", Public, Instance, Bool(), "", GameObject_get_isStatic) \
    BINDING("VeltoEngine.GameObject", "set_isStatic", Public, Instance, Void(Bool), "value", GameObject_set_isStatic) \
    BINDING("VeltoEngine.GameObject", "get_isStaticBatchable", Internal, Instance, Bool(), "", GameObject_get_isStatic) \
    BINDING("VeltoEngine.GameObject", "get_tag", Public, Instance, String(), "", GameObject_get_tag) \
    BINDING("VeltoEngine.GameObject", "set_tag", Public, Instance, Void(String), "value", GameObject_set_tag) \
    BINDING("VeltoEngine.GameObject", "CompareTag", Public, Instance, Bool(String), "tag", GameObject_CompareTag) \
    BINDING("VeltoEngine.GameObject", "FindGameObjectWithTag", Public, Static, GameObject(String), "tag", GameObject_FindGameObjectWithTag) \
    BINDING("VeltoEngine.GameObject", "FindGameObjectsWithTag", Public, Static, GameObjectArray(String), "tag", GameObject_FindGameObjectsWithTag) \
    BINDING("VeltoEngine.GameObject", "Find", Public, Static, GameObject(String), "name", GameObject_Find) \
    BINDING("VeltoEngine.GameObject", "INTERNAL_get_scene", Private, Instance, Scene(), "", GameObject_INTERNAL_get_scene)

#define VELTO_COMPONENT_BINDINGS(BINDING) \
    BINDING("VeltoEngine.Component", "get_transform", Public, Instance, Transform(), "", Component_get_transform) \
    BINDING("VeltoEngine.Component", "get_gameObject", Public, Instance, GameObject(), "", Component_get_gameObject)

#define VELTO_BEHAVIOUR_BINDINGS(BINDING) \
    BINDING("VeltoEngine.Behaviour", "get_enabled", Public, Instance, Bool(), "", Behaviour_get_enabled) \
    BINDING("VeltoEngine.Behaviour", "set_enabled", Public, Instance, Void(Bool), "value", Behaviour_set_enabled) \
    BINDING("VeltoEngine.Behaviour", "get_isActiveAndEnabled", Public, Instance, Bool(), "", Behaviour_get_isActiveAndEnabled)

#define VELTO_TIME_BINDINGS(BINDING) \
    BINDING("VeltoEngine.Time", "get_time", Public, Static, Float(), "", Time_get_time) \
    BINDING("VeltoEngine.Time", "get_timeSinceLevelLoad", Public, Static, Float(), "", Time_get_timeSinceLevelLoad) \
    BINDING("VeltoEngine.Time", "get_deltaTime", Public, Static, Float(), "", Time_get_deltaTime) \
    BINDING("VeltoEngine.Time", "get_fixedTime", Public, Static, Float(), "", Time_get_fixedTime) \
    BINDING("VeltoEngine.Time", "get_unscaledTime", Public, Static, Float(), "", Time_get_unscaledTime) \
    BINDING("VeltoEngine.Time", "get_fixedUnscaledTime", Public, Static, Float(), "", Time_get_fixedUnscaledTime) \
    BINDING("VeltoEngine.Time", "get_unscaledDeltaTime", Public, Static, Float(), "", Time_get_unscaledDeltaTime) \
    BINDING("VeltoEngine.Time", "get_fixedUnscaledDeltaTime", Public, Static, Float(), "", Time_get_fixedUnscaledDeltaTime) \
    BINDING("VeltoEngine.Time", "get_fixedDeltaTime", Public, Static, Float(), "", Time_get_fixedDeltaTime) \
    BINDING("VeltoEngine.Time", "set_fixedDeltaTime", Public, Static, Void(Float), "value", Time_set_fixedDeltaTime) \
    BINDING("VeltoEngine.Time", "get_maximumDeltaTime", Public, Static, Float(), "", Time_get_maximumDeltaTime) \
    BINDING("VeltoEngine.Time", "set_maximumDeltaTime", Public, Static, Void(Float), "value", Time_set_maximumDeltaTime) \
    BINDING("VeltoEngine.Time", "get_smoothDeltaTime", Public, Static, Float(), "", Time_get_smoothDeltaTime) \
    BINDING("VeltoEngine.Time", "get_maximumParticleDeltaTime", Public, Static, Float(), "", Time_get_maximumParticleDeltaTime) \
    BINDING("VeltoEngine.Time", "set_maximumParticleDeltaTime", Public, Static, Void(Float), "value", Time_set_maximumParticleDeltaTime) \
    BINDING("VeltoEngine.Time", "get_timeScale", Public, Static, Float(), "", Time_get_timeScale) \
    BINDING("VeltoEngine.Time", "set_timeScale", Public, Static, Void(Float), "value", Time_set_timeScale) \
    BINDING("VeltoEngine.Time", "get_frameCount", Public, Static, Int(), "", Time_get_frameCount) \
    BINDING("VeltoEngine.Time", "get_renderedFrameCount", Public, Static, Int(), "", Time_get_renderedFrameCount) \
    BINDING("VeltoEngine.Time", "get_realtimeSinceStartup", Public, Static, Float(), "", Time_get_realtimeSinceStartup) \
    BINDING("VeltoEngine.Time", "get_captureFramerate", Public, Static, Int(), "", Time_get_captureFramerate) \
    BINDING("VeltoEngine.Time", "set_captureFramerate", Public, Static, Void(Int), "value", Time_set_captureFramerate) \
    BINDING("VeltoEngine.Time", "get_inFixedTimeStep", Public, Static, Bool(), "", Time_get_inFixedTimeStep)

// The hierarchy walk of Transform's enumerator; the rest of the family joins it in its own rows.
#define VELTO_TRANSFORM_BINDINGS(BINDING) \
    BINDING("VeltoEngine.Transform", "get_childCount", Public, Instance, Int(), "", Transform_get_childCount) \
    BINDING("VeltoEngine.Transform", "GetChild", Public, Instance, Transform(Int), "index", Transform_GetChild)

#define VELTO_CRASH_REPORT_BINDINGS(BINDING) \
    BINDING("VeltoEngine.CrashReport", "GetReports", Private, Static, StringArray(), "", CrashReport_GetReports) \
    BINDING("VeltoEngine.CrashReport", "GetReportData", Private, Static, String(String, Out<Double>), "id, secondsSinceUnixEpoch", CrashReport_GetReportData) \
    BINDING("VeltoEngine.CrashReport", "RemoveReport", Private, Static, Bool(String), "id", CrashReport_RemoveReport)

// clang-format on
