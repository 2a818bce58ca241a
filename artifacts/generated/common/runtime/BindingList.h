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
    BINDING("VeltoEngine.Object", "Destroy", Public, Static, Void(Object, Float), "obj, t", Object_Destroy) \
    BINDING("VeltoEngine.Object", "DestroyImmediate", Public, Static, Void(Object, Bool), "obj, allowDestroyingAssets", Object_DestroyImmediate) \
    BINDING("VeltoEngine.Object", "FindObjectsOfType", Public, Static, ObjectArray(Type), "type", Object_FindObjectsOfType) \
    BINDING("VeltoEngine.Object", "get_name", Public, Instance, String(), "", Object_get_name) \
    BINDING("VeltoEngine.Object", "set_name", Public, Instance, Void(String), "value", Object_set_name) \
    BINDING("VeltoEngine.Object", "DontDestroyOnLoad", Public, Static, Void(Object), "target", Object_DontDestroyOnLoad) \
    BINDING("VeltoEngine.Object", "get_hideFlags", Public, Instance, HideFlags(), "", Object_get_hideFlags) \
    BINDING("VeltoEngine.Object", "set_hideFlags", Public, Instance, Void(HideFlags), "value", Object_set_hideFlags) \
    BINDING("VeltoEngine.Object", "DestroyObject", Public, Static, Void(Object, Float), "obj, t", Object_Destroy) \
    BINDING("VeltoEngine.Object", "FindSceneObjectsOfType", Public, Static, ObjectArray(Type), "type", Object_FindObjectsOfType) \
    BINDING("VeltoEngine.Object", "FindObjectsOfTypeIncludingAssets", Public, Static, ObjectArray(Type), "type", Object_FindObjectsOfTypeIncludingAssets) \
    BINDING("VeltoEngine.Object", "ToString", Private, Static, String(Object), "obj", Object_ToString) \
    BINDING("VeltoEngine.Object", "DoesObjectWithInstanceIDExist", Internal, Static, Bool(Int), "instanceID", Object_DoesObjectWithInstanceIDExist)

#define VELTO_GAME_OBJECT_BINDINGS(BINDING) \
    BINDING("VeltoEngine.GameObject", "CreatePrimitive", Public, Static, GameObject(PrimitiveType), "type", GameObject_CreatePrimitive) \
    BINDING("VeltoEngine.GameObject", "GetComponent", Public, Instance, Component(Type), "type", GameObject_GetComponent) \
    BINDING("VeltoEngine.GameObject", "GetComponentFastPath", Internal, Instance, Void(Type, IntPtr), "type, oneFurtherThanResultValue", GameObject_GetComponentFastPath) \
    BINDING("VeltoEngine.GameObject", "GetComponentByName", Internal, Instance, Component(String), "type", GameObject_GetComponentByName) \
    BINDING("VeltoEngine.GameObject", "GetComponentInChildren", Public, Instance, Component(Type, Bool), "type, includeInactive", GameObject_GetComponentInChildren) \
    BINDING("VeltoEngine.GameObject", "GetComponentInParent", Public, Instance, Component(Type), "type", GameObject_GetComponentInParent) \
    BINDING("VeltoEngine.GameObject", "GetComponentsInternal", Private, Instance, Array(Type, Bool, Bool, Bool, Bool, SystemObject), "type, useSearchTypeAsArrayReturnType, recursive, includeInactive, reverse, resultList", GameObject_GetComponentsInternal) \
    BINDING("VeltoEngine.GameObject", "AddComponentInternal", Internal, Instance, Component(String), "className", GameObject_AddComponentInternal) \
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
    BINDING("VeltoEngine.GameObject", "SendMessageUpwards", Public, Instance, Void(String, SystemObject, SendMessageOptions), "methodName, value, options", GameObject_SendMessageUpwards) \
    BINDING("VeltoEngine.GameObject", "SendMessage", Public, Instance, Void(String, SystemObject, SendMessageOptions), "methodName, value, options", GameObject_SendMessage) \
    BINDING("VeltoEngine.GameObject", "BroadcastMessage", Public, Instance, Void(String, SystemObject, SendMessageOptions), "methodName, value, options", GameObject_BroadcastMessage) \
    BINDING("VeltoEngine.GameObject", "Internal_AddComponentWithType", Private, Instance, Component(Type), "componentType", GameObject_Internal_AddComponentWithType) \
    BINDING("VeltoEngine.GameObject", "Internal_CreateGameObject", Private, Static, Void(GameObject, String), "self, name", GameObject_Internal_CreateGameObject) \
    BINDING("VeltoEngine.GameObject", "Find", Public, Static, GameObject(String), "name", GameObject_Find) \
    BINDING("VeltoEngine.GameObject", "INTERNAL_get_scene", Private, Instance, Scene(), "", GameObject_INTERNAL_get_scene)

#define VELTO_COMPONENT_BINDINGS(BINDING) \
    BINDING("VeltoEngine.Component", "get_transform", Public, Instance, Transform(), "", Component_get_transform) \
    BINDING("VeltoEngine.Component", "get_gameObject", Public, Instance, GameObject(), "", Component_get_gameObject) \
    BINDING("VeltoEngine.Component", "GetComponentFastPath", Internal, Instance, Void(Type, IntPtr), "type, oneFurtherThanResultValue", Component_GetComponentFastPath) \
    BINDING("VeltoEngine.Component", "GetComponent", Public, Instance, Component(String), "type", Component_GetComponent) \
    BINDING("VeltoEngine.Component", "GetComponentsForListInternal", Private, Instance, Void(Type, SystemObject), "searchType, resultList", Component_GetComponentsForListInternal) \
    BINDING("VeltoEngine.Component", "SendMessageUpwards", Public, Instance, Void(String, SystemObject, SendMessageOptions), "methodName, value, options", Component_SendMessageUpwards) \
    BINDING("VeltoEngine.Component", "SendMessage", Public, Instance, Void(String, SystemObject, SendMessageOptions), "methodName, value, options", Component_SendMessage) \
    BINDING("VeltoEngine.Component", "BroadcastMessage", Public, Instance, Void(String, SystemObject, SendMessageOptions), "methodName, value, options", Component_BroadcastMessage)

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

// The native side of the optional script input system: no devices on this platform; only the time base
// of event time stamps answers.
#define VELTO_INPUT_BINDINGS(BINDING) \
    BINDING("VeltoEngineInternal.Input.NativeInputSystem", "get_zeroEventTime", Public, Static, Double(), "", NativeInputSystem_get_zeroEventTime) \
    BINDING("VeltoEngineInternal.Input.NativeInputSystem", "SendInput", Public, Static, Void(IntPtr), "inputEvent", NativeInputSystem_SendInput) \
    BINDING("VeltoEngineInternal.Input.NativeInputSystem", "GetDeviceConfiguration", Public, Static, String(Int), "deviceId", NativeInputSystem_GetDeviceConfiguration) \
    BINDING("VeltoEngineInternal.Input.NativeInputSystem", "GetControlConfiguration", Public, Static, String(Int, Int), "deviceId, controlIndex", NativeInputSystem_GetControlConfiguration) \
    BINDING("VeltoEngineInternal.Input.NativeInputSystem", "SetPollingFrequencyInternal", Public, Static, Void(Float), "hertz", NativeInputSystem_SetPollingFrequencyInternal)

// clang-format on
