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

#define VELTO_MONO_BEHAVIOUR_BINDINGS(BINDING) \
    BINDING("VeltoEngine.MonoBehaviour", ".ctor", Public, Instance, Void(), "", MonoBehaviour_ctor) \
    BINDING("VeltoEngine.MonoBehaviour", "Internal_CancelInvokeAll", Private, Instance, Void(), "", MonoBehaviour_Internal_CancelInvokeAll) \
    BINDING("VeltoEngine.MonoBehaviour", "Internal_IsInvokingAll", Private, Instance, Bool(), "", MonoBehaviour_Internal_IsInvokingAll) \
    BINDING("VeltoEngine.MonoBehaviour", "Invoke", Public, Instance, Void(String, Float), "methodName, time", MonoBehaviour_Invoke) \
    BINDING("VeltoEngine.MonoBehaviour", "InvokeRepeating", Public, Instance, Void(String, Float, Float), "methodName, time, repeatRate", MonoBehaviour_InvokeRepeating) \
    BINDING("VeltoEngine.MonoBehaviour", "CancelInvoke", Public, Instance, Void(String), "methodName", MonoBehaviour_CancelInvoke) \
    BINDING("VeltoEngine.MonoBehaviour", "IsInvoking", Public, Instance, Bool(String), "methodName", MonoBehaviour_IsInvoking) \
    BINDING("VeltoEngine.MonoBehaviour", "StartCoroutine_Auto_Internal", Private, Instance, Coroutine(IEnumerator), "routine", MonoBehaviour_StartCoroutine_Auto_Internal) \
    BINDING("VeltoEngine.MonoBehaviour", "StartCoroutine", Public, Instance, Coroutine(String, SystemObject), "methodName, value", MonoBehaviour_StartCoroutine) \
    BINDING("VeltoEngine.MonoBehaviour", "StopCoroutine", Public, Instance, Void(String), "methodName", MonoBehaviour_StopCoroutine) \
    BINDING("VeltoEngine.MonoBehaviour", "StopCoroutineViaEnumerator_Auto", Private, Instance, Void(IEnumerator), "routine", MonoBehaviour_StopCoroutineViaEnumerator_Auto) \
    BINDING("VeltoEngine.MonoBehaviour", "StopCoroutine_Auto", Private, Instance, Void(Coroutine), "routine", MonoBehaviour_StopCoroutine_Auto) \
    BINDING("VeltoEngine.MonoBehaviour", "StopAllCoroutines", Public, Instance, Void(), "", MonoBehaviour_StopAllCoroutines) \
    BINDING("VeltoEngine.MonoBehaviour", "get_useGUILayout", Public, Instance, Bool(), "", MonoBehaviour_get_useGUILayout) \
    BINDING("VeltoEngine.MonoBehaviour", "set_useGUILayout", Public, Instance, Void(Bool), "value", MonoBehaviour_set_useGUILayout) \
    BINDING("VeltoEngine.MonoBehaviour", "GetScriptClassName", Internal, Instance, String(), "", MonoBehaviour_GetScriptClassName)

// The editor's undo record: nothing to record in the player.
#define VELTO_RUNTIME_UNDO_BINDINGS(BINDING) \
    BINDING("VeltoEngine.RuntimeUndo", "SetTransformParent", Public, Static, Void(Transform, Transform, String), "transform, newParent, name", RuntimeUndo_SetTransformParent) \
    BINDING("VeltoEngine.RuntimeUndo", "RecordObject", Public, Static, Void(Object, String), "objectToUndo, name", RuntimeUndo_RecordObject) \
    BINDING("VeltoEngine.RuntimeUndo", "RecordObjects", Public, Static, Void(ObjectArray, String), "objectsToUndo, name", RuntimeUndo_RecordObjects)

// One table: the pose entries, then the hierarchy entries.
#define VELTO_TRANSFORM_BINDINGS(BINDING) \
    BINDING("VeltoEngine.Transform", "INTERNAL_get_position", Private, Instance, Vector3(), "", Transform_INTERNAL_get_position) \
    BINDING("VeltoEngine.Transform", "INTERNAL_set_position", Private, Instance, Void(Ref<Vector3>), "value", Transform_INTERNAL_set_position) \
    BINDING("VeltoEngine.Transform", "INTERNAL_get_localPosition", Private, Instance, Vector3(), "", Transform_INTERNAL_get_localPosition) \
    BINDING("VeltoEngine.Transform", "INTERNAL_set_localPosition", Private, Instance, Void(Ref<Vector3>), "value", Transform_INTERNAL_set_localPosition) \
    BINDING("VeltoEngine.Transform", "INTERNAL_CALL_GetLocalEulerAngles", Private, Instance, Vector3(Int), "order", Transform_INTERNAL_CALL_GetLocalEulerAngles) \
    BINDING("VeltoEngine.Transform", "INTERNAL_CALL_SetLocalEulerAngles", Private, Instance, Void(Ref<Vector3>, Int), "euler, order", Transform_INTERNAL_CALL_SetLocalEulerAngles) \
    BINDING("VeltoEngine.Transform", "INTERNAL_get_rotation", Private, Instance, Quaternion(), "", Transform_INTERNAL_get_rotation) \
    BINDING("VeltoEngine.Transform", "INTERNAL_set_rotation", Private, Instance, Void(Ref<Quaternion>), "value", Transform_INTERNAL_set_rotation) \
    BINDING("VeltoEngine.Transform", "INTERNAL_get_localRotation", Private, Instance, Quaternion(), "", Transform_INTERNAL_get_localRotation) \
    BINDING("VeltoEngine.Transform", "INTERNAL_set_localRotation", Private, Instance, Void(Ref<Quaternion>), "value", Transform_INTERNAL_set_localRotation) \
    BINDING("VeltoEngine.Transform", "INTERNAL_get_localScale", Private, Instance, Vector3(), "", Transform_INTERNAL_get_localScale) \
    BINDING("VeltoEngine.Transform", "INTERNAL_set_localScale", Private, Instance, Void(Ref<Vector3>), "value", Transform_INTERNAL_set_localScale) \
    BINDING("VeltoEngine.Transform", "INTERNAL_get_worldToLocalMatrix", Private, Instance, Matrix4x4(), "", Transform_INTERNAL_get_worldToLocalMatrix) \
    BINDING("VeltoEngine.Transform", "INTERNAL_get_localToWorldMatrix", Private, Instance, Matrix4x4(), "", Transform_INTERNAL_get_localToWorldMatrix) \
    BINDING("VeltoEngine.Transform", "INTERNAL_CALL_SetPositionAndRotation", Private, Instance, Void(Ref<Vector3>, Ref<Quaternion>), "position, rotation", Transform_INTERNAL_CALL_SetPositionAndRotation) \
    BINDING("VeltoEngine.Transform", "INTERNAL_CALL_RotateAroundInternal", Private, Instance, Void(Ref<Vector3>, Float), "axis, angle", Transform_INTERNAL_CALL_RotateAroundInternal) \
    BINDING("VeltoEngine.Transform", "INTERNAL_CALL_LookAt", Private, Instance, Void(Ref<Vector3>, Ref<Vector3>), "worldPosition, worldUp", Transform_INTERNAL_CALL_LookAt) \
    BINDING("VeltoEngine.Transform", "INTERNAL_CALL_TransformDirection", Private, Instance, Vector3(Ref<Vector3>), "direction", Transform_INTERNAL_CALL_TransformDirection) \
    BINDING("VeltoEngine.Transform", "INTERNAL_CALL_InverseTransformDirection", Private, Instance, Vector3(Ref<Vector3>), "direction", Transform_INTERNAL_CALL_InverseTransformDirection) \
    BINDING("VeltoEngine.Transform", "INTERNAL_CALL_TransformVector", Private, Instance, Vector3(Ref<Vector3>), "vector", Transform_INTERNAL_CALL_TransformVector) \
    BINDING("VeltoEngine.Transform", "INTERNAL_CALL_InverseTransformVector", Private, Instance, Vector3(Ref<Vector3>), "vector", Transform_INTERNAL_CALL_InverseTransformVector) \
    BINDING("VeltoEngine.Transform", "INTERNAL_CALL_TransformPoint", Private, Instance, Vector3(Ref<Vector3>), "position", Transform_INTERNAL_CALL_TransformPoint) \
    BINDING("VeltoEngine.Transform", "INTERNAL_CALL_InverseTransformPoint", Private, Instance, Vector3(Ref<Vector3>), "position", Transform_INTERNAL_CALL_InverseTransformPoint) \
    BINDING("VeltoEngine.Transform", "INTERNAL_get_lossyScale", Private, Instance, Vector3(), "", Transform_INTERNAL_get_lossyScale) \
    BINDING("VeltoEngine.Transform", "get_hasChanged", Public, Instance, Bool(), "", Transform_get_hasChanged) \
    BINDING("VeltoEngine.Transform", "set_hasChanged", Public, Instance, Void(Bool), "value", Transform_set_hasChanged) \
    BINDING("VeltoEngine.Transform", "INTERNAL_CALL_RotateAround", Private, Instance, Void(Ref<Vector3>, Float), "axis, angle", Transform_INTERNAL_CALL_RotateAround) \
    BINDING("VeltoEngine.Transform", "INTERNAL_CALL_RotateAroundLocal", Private, Instance, Void(Ref<Vector3>, Float), "axis, angle", Transform_INTERNAL_CALL_RotateAroundLocal) \
    BINDING("VeltoEngine.Transform", "get_parentInternal", Internal, Instance, Transform(), "", Transform_get_parentInternal) \
    BINDING("VeltoEngine.Transform", "set_parentInternal", Internal, Instance, Void(Transform), "value", Transform_set_parentInternal) \
    BINDING("VeltoEngine.Transform", "SetParent", Public, Instance, Void(Transform, Bool), "parent, worldPositionStays", Transform_SetParent) \
    BINDING("VeltoEngine.Transform", "get_root", Public, Instance, Transform(), "", Transform_get_root) \
    BINDING("VeltoEngine.Transform", "get_childCount", Public, Instance, Int(), "", Transform_get_childCount) \
    BINDING("VeltoEngine.Transform", "GetChildCount", Public, Instance, Int(), "", Transform_GetChildCount) \
    BINDING("VeltoEngine.Transform", "DetachChildren", Public, Instance, Void(), "", Transform_DetachChildren) \
    BINDING("VeltoEngine.Transform", "SetAsFirstSibling", Public, Instance, Void(), "", Transform_SetAsFirstSibling) \
    BINDING("VeltoEngine.Transform", "SetAsLastSibling", Public, Instance, Void(), "", Transform_SetAsLastSibling) \
    BINDING("VeltoEngine.Transform", "SetSiblingIndex", Public, Instance, Void(Int), "index", Transform_SetSiblingIndex) \
    BINDING("VeltoEngine.Transform", "GetSiblingIndex", Public, Instance, Int(), "", Transform_GetSiblingIndex) \
    BINDING("VeltoEngine.Transform", "Find", Public, Instance, Transform(String), "name", Transform_Find) \
    BINDING("VeltoEngine.Transform", "IsChildOf", Public, Instance, Bool(Transform), "parent", Transform_IsChildOf) \
    BINDING("VeltoEngine.Transform", "GetChild", Public, Instance, Transform(Int), "index", Transform_GetChild) \
    BINDING("VeltoEngine.Transform", "get_hierarchyCapacity", Public, Instance, Int(), "", Transform_get_hierarchyCapacity) \
    BINDING("VeltoEngine.Transform", "set_hierarchyCapacity", Public, Instance, Void(Int), "value", Transform_set_hierarchyCapacity) \
    BINDING("VeltoEngine.Transform", "get_hierarchyCount", Public, Instance, Int(), "", Transform_get_hierarchyCount)

// Entry 5: the bundle requests first, then the bundle's static and instance entries.
#define VELTO_ASSET_BUNDLE_BINDINGS(BINDING) \
    BINDING("VeltoEngine.AssetBundleCreateRequest", "get_assetBundle", Public, Instance, AssetBundle(), "", AssetBundleCreateRequest_get_assetBundle) \
    BINDING("VeltoEngine.AssetBundleCreateRequest", "DisableCompatibilityChecks", Internal, Instance, Void(), "", AssetBundleCreateRequest_DisableCompatibilityChecks) \
    BINDING("VeltoEngine.AssetBundleRequest", "get_asset", Public, Instance, Object(), "", AssetBundleRequest_get_asset) \
    BINDING("VeltoEngine.AssetBundleRequest", "get_allAssets", Public, Instance, ObjectArray(), "", AssetBundleRequest_get_allAssets) \
    BINDING("VeltoEngine.AssetBundle", "UnloadAllAssetBundles", Public, Static, Void(Bool), "unloadAllObjects", AssetBundle_UnloadAllAssetBundles) \
    BINDING("VeltoEngine.AssetBundle", "GetAllLoadedAssetBundles_Internal", Internal, Static, AssetBundleArray(), "", AssetBundle_GetAllLoadedAssetBundles_Internal) \
    BINDING("VeltoEngine.AssetBundle", "LoadFromFileAsync", Public, Static, AssetBundleCreateRequest(String, UInt, ULong), "path, crc, offset", AssetBundle_LoadFromFileAsync) \
    BINDING("VeltoEngine.AssetBundle", "LoadFromFile", Public, Static, AssetBundle(String, UInt, ULong), "path, crc, offset", AssetBundle_LoadFromFile) \
    BINDING("VeltoEngine.AssetBundle", "LoadFromMemoryAsync", Public, Static, AssetBundleCreateRequest(ByteArray, UInt), "binary, crc", AssetBundle_LoadFromMemoryAsync) \
    BINDING("VeltoEngine.AssetBundle", "LoadFromMemory", Public, Static, AssetBundle(ByteArray, UInt), "binary, crc", AssetBundle_LoadFromMemory) \
    BINDING("VeltoEngine.AssetBundle", "get_mainAsset", Public, Instance, Object(), "", AssetBundle_get_mainAsset) \
    BINDING("VeltoEngine.AssetBundle", "get_isStreamedSceneAssetBundle", Public, Instance, Bool(), "", AssetBundle_get_isStreamedSceneAssetBundle) \
    BINDING("VeltoEngine.AssetBundle", "Contains", Public, Instance, Bool(String), "name", AssetBundle_Contains) \
    BINDING("VeltoEngine.AssetBundle", "Load", Public, Instance, Object(String, Type), "name, type", AssetBundle_Load) \
    BINDING("VeltoEngine.AssetBundle", "LoadAsync", Public, Instance, AssetBundleRequest(String, Type), "name, type", AssetBundle_LoadAsync) \
    BINDING("VeltoEngine.AssetBundle", "LoadAll", Public, Instance, ObjectArray(Type), "type", AssetBundle_LoadAll) \
    BINDING("VeltoEngine.AssetBundle", "LoadAsset_Internal", Private, Instance, Object(String, Type), "name, type", AssetBundle_LoadAsset_Internal) \
    BINDING("VeltoEngine.AssetBundle", "LoadAssetAsync_Internal", Private, Instance, AssetBundleRequest(String, Type), "name, type", AssetBundle_LoadAssetAsync_Internal) \
    BINDING("VeltoEngine.AssetBundle", "LoadAssetWithSubAssets_Internal", Internal, Instance, ObjectArray(String, Type), "name, type", AssetBundle_LoadAssetWithSubAssets_Internal) \
    BINDING("VeltoEngine.AssetBundle", "LoadAssetWithSubAssetsAsync_Internal", Private, Instance, AssetBundleRequest(String, Type), "name, type", AssetBundle_LoadAssetWithSubAssetsAsync_Internal) \
    BINDING("VeltoEngine.AssetBundle", "Unload", Public, Instance, Void(Bool), "unloadAllLoadedObjects", AssetBundle_Unload) \
    BINDING("VeltoEngine.AssetBundle", "GetAllAssetNames", Public, Instance, StringArray(), "", AssetBundle_GetAllAssetNames) \
    BINDING("VeltoEngine.AssetBundle", "GetAllScenePaths", Public, Instance, StringArray(), "", AssetBundle_GetAllScenePaths)

// Entry 6.
#define VELTO_ASSET_BUNDLE_MANIFEST_BINDINGS(BINDING) \
    BINDING("VeltoEngine.AssetBundleManifest", "GetAllAssetBundles", Public, Instance, StringArray(), "", AssetBundleManifest_GetAllAssetBundles) \
    BINDING("VeltoEngine.AssetBundleManifest", "GetAllAssetBundlesWithVariant", Public, Instance, StringArray(), "", AssetBundleManifest_GetAllAssetBundlesWithVariant) \
    BINDING("VeltoEngine.AssetBundleManifest", "INTERNAL_CALL_GetAssetBundleHash", Private, Static, Void(AssetBundleManifest, String, Out<Hash128>), "self, assetBundleName, value", AssetBundleManifest_INTERNAL_CALL_GetAssetBundleHash) \
    BINDING("VeltoEngine.AssetBundleManifest", "GetDirectDependencies", Public, Instance, StringArray(String), "assetBundleName", AssetBundleManifest_GetDirectDependencies) \
    BINDING("VeltoEngine.AssetBundleManifest", "GetAllDependencies", Public, Instance, StringArray(String), "assetBundleName", AssetBundleManifest_GetAllDependencies)

#define VELTO_CRASH_REPORT_BINDINGS(BINDING) \
    BINDING("VeltoEngine.CrashReport", "GetReports", Private, Static, StringArray(), "", CrashReport_GetReports) \
    BINDING("VeltoEngine.CrashReport", "GetReportData", Private, Static, String(String, Out<Double>), "id, secondsSinceUnixEpoch", CrashReport_GetReportData) \
    BINDING("VeltoEngine.CrashReport", "RemoveReport", Private, Static, Bool(String), "id", CrashReport_RemoveReport)

// The download cache: a cache is named by its id (the managed Cache holds it), so every row is static.
#define VELTO_CACHING_BINDINGS(BINDING) \
    BINDING("VeltoEngine.Cache", "IsValidInternal", Internal, Static, Bool(Int), "handle", Cache_IsValidInternal) \
    BINDING("VeltoEngine.Cache", "IsReadonlyInternal", Internal, Static, Bool(Int), "handle", Cache_IsReadonlyInternal) \
    BINDING("VeltoEngine.Cache", "GetPathInternal", Internal, Static, String(Int), "handle", Cache_GetPathInternal) \
    BINDING("VeltoEngine.Cache", "GetIndexInternal", Internal, Static, Int(Int), "handle", Cache_GetIndexInternal) \
    BINDING("VeltoEngine.Cache", "GetSpaceFreeInternal", Internal, Static, Long(Int), "handle", Cache_GetSpaceFreeInternal) \
    BINDING("VeltoEngine.Cache", "GetMaximumDiskSpaceAvailableInternal", Internal, Static, Long(Int), "handle", Cache_GetMaximumDiskSpaceAvailableInternal) \
    BINDING("VeltoEngine.Cache", "SetMaximumDiskSpaceAvailableInternal", Internal, Static, Void(Int, Long), "handle, value", Cache_SetMaximumDiskSpaceAvailableInternal) \
    BINDING("VeltoEngine.Cache", "GetCachingDiskSpaceUsedInternal", Internal, Static, Long(Int), "handle", Cache_GetCachingDiskSpaceUsedInternal) \
    BINDING("VeltoEngine.Cache", "GetExpirationDelay", Internal, Static, Int(Int), "handle", Cache_GetExpirationDelay) \
    BINDING("VeltoEngine.Cache", "SetExpirationDelay", Internal, Static, Void(Int, Int), "handle, value", Cache_SetExpirationDelay) \
    BINDING("VeltoEngine.Cache", "IsReadyInternal", Internal, Static, Bool(Int), "handle", Cache_IsReadyInternal) \
    BINDING("VeltoEngine.Cache", "ClearCacheInternal", Internal, Static, Bool(Int), "handle", Cache_ClearCacheInternal) \
    BINDING("VeltoEngine.Caching", "ClearCache", Public, Static, Bool(), "", Caching_ClearCache) \
    BINDING("VeltoEngine.Caching", "GetVersionFromCache", Public, Static, Int(String), "url", Caching_GetVersionFromCache) \
    BINDING("VeltoEngine.Caching", "INTERNAL_CALL_ClearCachedVersion", Private, Static, Bool(String, Ref<Hash128>), "assetBundleName, hash", Caching_INTERNAL_CALL_ClearCachedVersion) \
    BINDING("VeltoEngine.Caching", "INTERNAL_CALL_ClearOtherCachedVersions", Private, Static, Bool(String, Ref<Hash128>), "assetBundleName, hash", Caching_INTERNAL_CALL_ClearOtherCachedVersions) \
    BINDING("VeltoEngine.Caching", "ClearAllCachedVersions", Public, Static, Bool(String), "assetBundleName", Caching_ClearAllCachedVersions) \
    BINDING("VeltoEngine.Caching", "GetCachedVersions", Internal, Static, Hash128Array(String), "assetBundleName", Caching_GetCachedVersions) \
    BINDING("VeltoEngine.Caching", "GetCachedVersionsInternal", Private, Static, Void(String, SystemObject), "assetBundleName, outCachedVersions", Caching_GetCachedVersionsInternal) \
    BINDING("VeltoEngine.Caching", "INTERNAL_CALL_IsVersionCached", Private, Static, Bool(String, String, Ref<Hash128>), "url, assetBundleName, hash", Caching_INTERNAL_CALL_IsVersionCached) \
    BINDING("VeltoEngine.Caching", "INTERNAL_CALL_MarkAsUsed", Private, Static, Bool(String, String, Ref<Hash128>), "url, assetBundleName, hash", Caching_INTERNAL_CALL_MarkAsUsed) \
    BINDING("VeltoEngine.Caching", "get_index", Public, Static, CacheIndexArray(), "", Caching_get_index) \
    BINDING("VeltoEngine.Caching", "get_spaceFree", Public, Static, Long(), "", Caching_get_spaceFree) \
    BINDING("VeltoEngine.Caching", "get_maximumAvailableDiskSpace", Public, Static, Long(), "", Caching_get_maximumAvailableDiskSpace) \
    BINDING("VeltoEngine.Caching", "set_maximumAvailableDiskSpace", Public, Static, Void(Long), "value", Caching_set_maximumAvailableDiskSpace) \
    BINDING("VeltoEngine.Caching", "get_spaceOccupied", Public, Static, Long(), "", Caching_get_spaceOccupied) \
    BINDING("VeltoEngine.Caching", "get_spaceAvailable", Public, Static, Int(), "", Caching_get_spaceAvailable) \
    BINDING("VeltoEngine.Caching", "get_spaceUsed", Public, Static, Int(), "", Caching_get_spaceUsed) \
    BINDING("VeltoEngine.Caching", "get_expirationDelay", Public, Static, Int(), "", Caching_get_expirationDelay) \
    BINDING("VeltoEngine.Caching", "set_expirationDelay", Public, Static, Void(Int), "value", Caching_set_expirationDelay) \
    BINDING("VeltoEngine.Caching", "get_compressionEnabled", Public, Static, Bool(), "", Caching_get_compressionEnabled) \
    BINDING("VeltoEngine.Caching", "set_compressionEnabled", Public, Static, Void(Bool), "value", Caching_set_compressionEnabled) \
    BINDING("VeltoEngine.Caching", "get_ready", Public, Static, Bool(), "", Caching_get_ready) \
    BINDING("VeltoEngine.Caching", "INTERNAL_CALL_AddCache_Internal", Private, Static, Cache(String, Bool), "cachePath, isReadonly", Caching_INTERNAL_CALL_AddCache_Internal) \
    BINDING("VeltoEngine.Caching", "INTERNAL_CALL_GetCacheAt", Private, Static, Cache(Int), "cacheIndex", Caching_INTERNAL_CALL_GetCacheAt) \
    BINDING("VeltoEngine.Caching", "INTERNAL_CALL_GetCacheByPath", Private, Static, Cache(String), "cachePath", Caching_INTERNAL_CALL_GetCacheByPath) \
    BINDING("VeltoEngine.Caching", "INTERNAL_CALL_RemoveCache", Private, Static, Bool(Ref<Cache>), "cache", Caching_INTERNAL_CALL_RemoveCache) \
    BINDING("VeltoEngine.Caching", "INTERNAL_CALL_MoveCacheBefore", Private, Static, Void(Ref<Cache>, Ref<Cache>), "src, dst", Caching_INTERNAL_CALL_MoveCacheBefore) \
    BINDING("VeltoEngine.Caching", "INTERNAL_CALL_MoveCacheAfter", Private, Static, Void(Ref<Cache>, Ref<Cache>), "src, dst", Caching_INTERNAL_CALL_MoveCacheAfter) \
    BINDING("VeltoEngine.Caching", "get_cacheCount", Public, Static, Int(), "", Caching_get_cacheCount) \
    BINDING("VeltoEngine.Caching", "INTERNAL_get_defaultCache", Private, Static, Cache(), "", Caching_INTERNAL_get_defaultCache) \
    BINDING("VeltoEngine.Caching", "INTERNAL_get_currentCacheForWriting", Private, Static, Cache(), "", Caching_INTERNAL_get_currentCacheForWriting) \
    BINDING("VeltoEngine.Caching", "INTERNAL_set_currentCacheForWriting", Private, Static, Void(Ref<Cache>), "value", Caching_INTERNAL_set_currentCacheForWriting)

// The native side of the optional script input system: no devices on this platform; only the time base
// of event time stamps answers.
#define VELTO_INPUT_BINDINGS(BINDING) \
    BINDING("VeltoEngineInternal.Input.NativeInputSystem", "get_zeroEventTime", Public, Static, Double(), "", NativeInputSystem_get_zeroEventTime) \
    BINDING("VeltoEngineInternal.Input.NativeInputSystem", "SendInput", Public, Static, Void(IntPtr), "inputEvent", NativeInputSystem_SendInput) \
    BINDING("VeltoEngineInternal.Input.NativeInputSystem", "GetDeviceConfiguration", Public, Static, String(Int), "deviceId", NativeInputSystem_GetDeviceConfiguration) \
    BINDING("VeltoEngineInternal.Input.NativeInputSystem", "GetControlConfiguration", Public, Static, String(Int, Int), "deviceId, controlIndex", NativeInputSystem_GetControlConfiguration) \
    BINDING("VeltoEngineInternal.Input.NativeInputSystem", "SetPollingFrequencyInternal", Public, Static, Void(Float), "hertz", NativeInputSystem_SetPollingFrequencyInternal)

// The native records behind the wrapper classes: Init makes the record and stores its address in the
// object's first field, Cleanup (the finaliser's) frees it and accepts an object without one.
#define VELTO_GRADIENT_BINDINGS(BINDING) \
    BINDING("VeltoEngine.Gradient", "Init", Private, Instance, Void(), "", Gradient_Init) \
    BINDING("VeltoEngine.Gradient", "Cleanup", Private, Instance, Void(), "", Gradient_Cleanup)

// The AnimationCurve rows of the math table.
#define VELTO_MATH_BINDINGS(BINDING) \
    BINDING("VeltoEngine.AnimationCurve", "Cleanup", Private, Instance, Void(), "", AnimationCurve_Cleanup) \
    BINDING("VeltoEngine.AnimationCurve", "Init", Private, Instance, Void(KeyframeArray), "keys", AnimationCurve_Init)

// The style's rows stand here until the immediate-mode GUI module registers its own.
#define VELTO_RECT_OFFSET_AND_GUI_BINDINGS(BINDING) \
    BINDING("VeltoEngine.RectOffset", "Init", Private, Instance, Void(), "", RectOffset_Init) \
    BINDING("VeltoEngine.RectOffset", "Cleanup", Private, Instance, Void(), "", RectOffset_Cleanup) \
    BINDING("VeltoEngine.GUIStyle", "Init", Private, Instance, Void(), "", GUIStyle_Init) \
    BINDING("VeltoEngine.GUIStyle", "Cleanup", Private, Instance, Void(), "", GUIStyle_Cleanup)
// SystemInfo's entries, then the coroutine release and the scriptable-object creations: one registrar.
#define VELTO_SYSTEM_INFO_BINDINGS(BINDING) \
    BINDING("VeltoEngine.SystemInfo", "get_batteryLevel", Public, Static, Float(), "", SystemInfo_get_batteryLevel) \
    BINDING("VeltoEngine.SystemInfo", "get_batteryStatus", Public, Static, BatteryStatus(), "", SystemInfo_get_batteryStatus) \
    BINDING("VeltoEngine.SystemInfo", "get_operatingSystem", Public, Static, String(), "", SystemInfo_get_operatingSystem) \
    BINDING("VeltoEngine.SystemInfo", "get_operatingSystemFamily", Public, Static, OperatingSystemFamily(), "", SystemInfo_get_operatingSystemFamily) \
    BINDING("VeltoEngine.SystemInfo", "get_processorType", Public, Static, String(), "", SystemInfo_get_processorType) \
    BINDING("VeltoEngine.SystemInfo", "get_processorFrequency", Public, Static, Int(), "", SystemInfo_get_processorFrequency) \
    BINDING("VeltoEngine.SystemInfo", "get_processorCount", Public, Static, Int(), "", SystemInfo_get_processorCount) \
    BINDING("VeltoEngine.SystemInfo", "get_systemMemorySize", Public, Static, Int(), "", SystemInfo_get_systemMemorySize) \
    BINDING("VeltoEngine.SystemInfo", "get_graphicsMemorySize", Public, Static, Int(), "", SystemInfo_get_graphicsMemorySize) \
    BINDING("VeltoEngine.SystemInfo", "get_graphicsDeviceName", Public, Static, String(), "", SystemInfo_get_graphicsDeviceName) \
    BINDING("VeltoEngine.SystemInfo", "get_graphicsDeviceVendor", Public, Static, String(), "", SystemInfo_get_graphicsDeviceVendor) \
    BINDING("VeltoEngine.SystemInfo", "get_graphicsDeviceID", Public, Static, Int(), "", SystemInfo_get_graphicsDeviceID) \
    BINDING("VeltoEngine.SystemInfo", "get_graphicsDeviceVendorID", Public, Static, Int(), "", SystemInfo_get_graphicsDeviceVendorID) \
    BINDING("VeltoEngine.SystemInfo", "get_graphicsDeviceType", Public, Static, GraphicsDeviceType(), "", SystemInfo_get_graphicsDeviceType) \
    BINDING("VeltoEngine.SystemInfo", "get_graphicsUVStartsAtTop", Public, Static, Bool(), "", SystemInfo_get_graphicsUVStartsAtTop) \
    BINDING("VeltoEngine.SystemInfo", "get_graphicsDeviceVersion", Public, Static, String(), "", SystemInfo_get_graphicsDeviceVersion) \
    BINDING("VeltoEngine.SystemInfo", "get_graphicsShaderLevel", Public, Static, Int(), "", SystemInfo_get_graphicsShaderLevel) \
    BINDING("VeltoEngine.SystemInfo", "get_graphicsMultiThreaded", Public, Static, Bool(), "", SystemInfo_get_graphicsMultiThreaded) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsShadows", Public, Static, Bool(), "", SystemInfo_get_supportsShadows) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsRawShadowDepthSampling", Public, Static, Bool(), "", SystemInfo_get_supportsRawShadowDepthSampling) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsRenderTextures", Public, Static, Bool(), "", SystemInfo_get_supportsRenderTextures) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsMotionVectors", Public, Static, Bool(), "", SystemInfo_get_supportsMotionVectors) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsRenderToCubemap", Public, Static, Bool(), "", SystemInfo_get_supportsRenderToCubemap) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsImageEffects", Public, Static, Bool(), "", SystemInfo_get_supportsImageEffects) \
    BINDING("VeltoEngine.SystemInfo", "get_supports3DTextures", Public, Static, Bool(), "", SystemInfo_get_supports3DTextures) \
    BINDING("VeltoEngine.SystemInfo", "get_supports2DArrayTextures", Public, Static, Bool(), "", SystemInfo_get_supports2DArrayTextures) \
    BINDING("VeltoEngine.SystemInfo", "get_supports3DRenderTextures", Public, Static, Bool(), "", SystemInfo_get_supports3DRenderTextures) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsCubemapArrayTextures", Public, Static, Bool(), "", SystemInfo_get_supportsCubemapArrayTextures) \
    BINDING("VeltoEngine.SystemInfo", "get_copyTextureSupport", Public, Static, CopyTextureSupport(), "", SystemInfo_get_copyTextureSupport) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsComputeShaders", Public, Static, Bool(), "", SystemInfo_get_supportsComputeShaders) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsInstancing", Public, Static, Bool(), "", SystemInfo_get_supportsInstancing) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsSparseTextures", Public, Static, Bool(), "", SystemInfo_get_supportsSparseTextures) \
    BINDING("VeltoEngine.SystemInfo", "get_supportedRenderTargetCount", Public, Static, Int(), "", SystemInfo_get_supportedRenderTargetCount) \
    BINDING("VeltoEngine.SystemInfo", "get_usesReversedZBuffer", Public, Static, Bool(), "", SystemInfo_get_usesReversedZBuffer) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsStencil", Public, Static, Bool(), "", SystemInfo_get_supportsStencil) \
    BINDING("VeltoEngine.SystemInfo", "SupportsRenderTextureFormat", Public, Static, Bool(RenderTextureFormat), "format", SystemInfo_SupportsRenderTextureFormat) \
    BINDING("VeltoEngine.SystemInfo", "SupportsTextureFormat", Public, Static, Bool(TextureFormat), "format", SystemInfo_SupportsTextureFormat) \
    BINDING("VeltoEngine.SystemInfo", "get_npotSupport", Public, Static, NPOTSupport(), "", SystemInfo_get_npotSupport) \
    BINDING("VeltoEngine.SystemInfo", "get_deviceUniqueIdentifier", Public, Static, String(), "", SystemInfo_get_deviceUniqueIdentifier) \
    BINDING("VeltoEngine.SystemInfo", "get_deviceName", Public, Static, String(), "", SystemInfo_get_deviceName) \
    BINDING("VeltoEngine.SystemInfo", "get_deviceModel", Public, Static, String(), "", SystemInfo_get_deviceModel) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsAccelerometer", Public, Static, Bool(), "", SystemInfo_get_supportsAccelerometer) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsGyroscope", Public, Static, Bool(), "", SystemInfo_get_supportsGyroscope) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsLocationService", Public, Static, Bool(), "", SystemInfo_get_supportsLocationService) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsVibration", Public, Static, Bool(), "", SystemInfo_get_supportsVibration) \
    BINDING("VeltoEngine.SystemInfo", "get_supportsAudio", Public, Static, Bool(), "", SystemInfo_get_supportsAudio) \
    BINDING("VeltoEngine.SystemInfo", "get_deviceType", Public, Static, DeviceType(), "", SystemInfo_get_deviceType) \
    BINDING("VeltoEngine.SystemInfo", "get_maxTextureSize", Public, Static, Int(), "", SystemInfo_get_maxTextureSize) \
    BINDING("VeltoEngine.SystemInfo", "get_maxCubemapSize", Public, Static, Int(), "", SystemInfo_get_maxCubemapSize) \
    BINDING("VeltoEngine.SystemInfo", "get_maxRenderTextureSize", Public, Static, Int(), "", SystemInfo_get_maxRenderTextureSize) \
    BINDING("VeltoEngine.Coroutine", "ReleaseCoroutine", Private, Instance, Void(), "", Coroutine_ReleaseCoroutine) \
    BINDING("VeltoEngine.ScriptableObject", "Internal_CreateScriptableObject", Private, Static, Void(ScriptableObject), "self", ScriptableObject_Internal_CreateScriptableObject) \
    BINDING("VeltoEngine.ScriptableObject", "INTERNAL_CALL_SetDirty", Private, Static, Void(ScriptableObject), "self", ScriptableObject_INTERNAL_CALL_SetDirty) \
    BINDING("VeltoEngine.ScriptableObject", "CreateInstance", Public, Static, ScriptableObject(String), "className", ScriptableObject_CreateInstance) \
    BINDING("VeltoEngine.ScriptableObject", "CreateInstanceFromType", Private, Static, ScriptableObject(Type), "type", ScriptableObject_CreateInstanceFromType)

#define VELTO_COLOR_UTILITY_BINDINGS(BINDING) \
    BINDING("VeltoEngine.ColorUtility", "DoTryParseHtmlColor", Internal, Static, Bool(String, Out<Color32>), "htmlString, color", ColorUtility_DoTryParseHtmlColor)

#define VELTO_ASYNC_OPERATION_BINDINGS(BINDING) \
    BINDING("VeltoEngine.AsyncOperation", "InternalDestroy", Private, Instance, Void(), "", AsyncOperation_InternalDestroy) \
    BINDING("VeltoEngine.AsyncOperation", "get_isDone", Public, Instance, Bool(), "", AsyncOperation_get_isDone) \
    BINDING("VeltoEngine.AsyncOperation", "get_progress", Public, Instance, Float(), "", AsyncOperation_get_progress) \
    BINDING("VeltoEngine.AsyncOperation", "get_priority", Public, Instance, Int(), "", AsyncOperation_get_priority) \
    BINDING("VeltoEngine.AsyncOperation", "set_priority", Public, Instance, Void(Int), "value", AsyncOperation_set_priority) \
    BINDING("VeltoEngine.AsyncOperation", "get_allowSceneActivation", Public, Instance, Bool(), "", AsyncOperation_get_allowSceneActivation) \
    BINDING("VeltoEngine.AsyncOperation", "set_allowSceneActivation", Public, Instance, Void(Bool), "value", AsyncOperation_set_allowSceneActivation)

// The log handler's two entries, then Debug's.
#define VELTO_DEBUG_BINDINGS(BINDING) \
    BINDING("VeltoEngine.DebugLogHandler", "Internal_Log", Internal, Static, Void(LogType, String, Object), "level, msg, obj", DebugLogHandler_Internal_Log) \
    BINDING("VeltoEngine.DebugLogHandler", "Internal_LogException", Internal, Static, Void(Exception, Object), "exception, obj", DebugLogHandler_Internal_LogException) \
    BINDING("VeltoEngine.Debug", "INTERNAL_CALL_DrawLine", Private, Static, Void(Ref<Vector3>, Ref<Vector3>, Ref<Color>, Float, Bool), "start, end, color, duration, depthTest", Debug_INTERNAL_CALL_DrawLine) \
    BINDING("VeltoEngine.Debug", "Break", Public, Static, Void(), "", Debug_Break) \
    BINDING("VeltoEngine.Debug", "DebugBreak", Public, Static, Void(), "", Debug_DebugBreak) \
    BINDING("VeltoEngine.Debug", "ClearDeveloperConsole", Public, Static, Void(), "", Debug_ClearDeveloperConsole) \
    BINDING("VeltoEngine.Debug", "get_developerConsoleVisible", Public, Static, Bool(), "", Debug_get_developerConsoleVisible) \
    BINDING("VeltoEngine.Debug", "set_developerConsoleVisible", Public, Static, Void(Bool), "value", Debug_set_developerConsoleVisible) \
    BINDING("VeltoEngine.Debug", "get_isDebugBuild", Public, Static, Bool(), "", Debug_get_isDebugBuild) \
    BINDING("VeltoEngine.Debug", "OpenConsoleFile", Internal, Static, Void(), "", Debug_OpenConsoleFile) \
    BINDING("VeltoEngine.Debug", "GetDiagnosticSwitches", Internal, Static, SystemObjectArray(), "", Debug_GetDiagnosticSwitches) \
    BINDING("VeltoEngine.Debug", "SetDiagnosticSwitch", Internal, Static, Void(String, SystemObject, Bool), "name, value, setPersistent", Debug_SetDiagnosticSwitch)

// The listener calls, then the Application entries. Five rows of the table wait for the player's focus,
// pause and frame-rate state; the comments hold their places.
#define VELTO_APPLICATION_BINDINGS(BINDING) \
    BINDING("VeltoEngine.WeakListenerBindings", "InvokeCallbacks", Public, Static, Void(SystemObject, Int, SystemObjectArray), "target, gchandle, parameters", WeakListenerBindings_InvokeCallbacks) \
    BINDING("VeltoEngine.Application", "Quit", Public, Static, Void(), "", Application_Quit) \
    BINDING("VeltoEngine.Application", "CancelQuit", Public, Static, Void(), "", Application_CancelQuit) \
    BINDING("VeltoEngine.Application", "Unload", Public, Static, Void(), "", Application_Unload) \
    BINDING("VeltoEngine.Application", "get_isLoadingLevel", Public, Static, Bool(), "", Application_get_isLoadingLevel) \
    BINDING("VeltoEngine.Application", "GetStreamProgressForLevelByName", Private, Static, Float(String), "levelName", Application_GetStreamProgressForLevelByName) \
    BINDING("VeltoEngine.Application", "GetStreamProgressForLevel", Public, Static, Float(Int), "levelIndex", Application_GetStreamProgressForLevel) \
    BINDING("VeltoEngine.Application", "get_streamedBytes", Public, Static, Int(), "", Application_get_streamedBytes) \
    BINDING("VeltoEngine.Application", "CanStreamedLevelBeLoadedByName", Private, Static, Bool(String), "levelName", Application_CanStreamedLevelBeLoadedByName) \
    BINDING("VeltoEngine.Application", "CanStreamedLevelBeLoaded", Public, Static, Bool(Int), "levelIndex", Application_CanStreamedLevelBeLoaded) \
    BINDING("VeltoEngine.Application", "get_isPlaying", Public, Static, Bool(), "", Application_get_isPlaying) \
    BINDING("VeltoEngine.Application", "get_isFocused", Public, Static, Bool(), "", Application_get_isFocused) \
    BINDING("VeltoEngine.Application", "get_isEditor", Public, Static, Bool(), "", Application_get_isEditor) \
    BINDING("VeltoEngine.Application", "get_isWebPlayer", Public, Static, Bool(), "", Application_get_isWebPlayer) \
    BINDING("VeltoEngine.Application", "get_platform", Public, Static, RuntimePlatform(), "", Application_get_platform) \
    BINDING("VeltoEngine.Application", "GetBuildTags", Public, Static, StringArray(), "", Application_GetBuildTags) \
    BINDING("VeltoEngine.Application", "SetBuildTags", Public, Static, Void(StringArray), "buildTags", Application_SetBuildTags) \
    BINDING("VeltoEngine.Application", "get_buildGUID", Public, Static, String(), "", Application_get_buildGUID) \
    BINDING("VeltoEngine.Application", "get_runInBackground", Public, Static, Bool(), "", Application_get_runInBackground) \
    BINDING("VeltoEngine.Application", "set_runInBackground", Public, Static, Void(Bool), "value", Application_set_runInBackground) \
    BINDING("VeltoEngine.Application", "get_isBatchmode", Public, Static, Bool(), "", Application_get_isBatchmode) \
    BINDING("VeltoEngine.Application", "get_isTestRun", Internal, Static, Bool(), "", Application_get_isTestRun) \
    BINDING("VeltoEngine.Application", "get_isHumanControllingUs", Internal, Static, Bool(), "", Application_get_isHumanControllingUs) \
    BINDING("VeltoEngine.Application", "HasARGV", Internal, Static, Bool(String), "name", Application_HasARGV) \
    BINDING("VeltoEngine.Application", "GetValueForARGV", Internal, Static, String(String), "name", Application_GetValueForARGV) \
    BINDING("VeltoEngine.Application", "DontDestroyOnLoad", Public, Static, Void(Object), "target", Application_DontDestroyOnLoad) \
    BINDING("VeltoEngine.Application", "get_dataPath", Public, Static, String(), "", Application_get_dataPath) \
    BINDING("VeltoEngine.Application", "get_streamingAssetsPath", Public, Static, String(), "", Application_get_streamingAssetsPath) \
    BINDING("VeltoEngine.Application", "get_persistentDataPath", Public, Static, String(), "", Application_get_persistentDataPath) \
    BINDING("VeltoEngine.Application", "get_temporaryCachePath", Public, Static, String(), "", Application_get_temporaryCachePath) \
    BINDING("VeltoEngine.Application", "get_srcValue", Public, Static, String(), "", Application_get_srcValue) \
    BINDING("VeltoEngine.Application", "get_absoluteURL", Public, Static, String(), "", Application_get_absoluteURL) \
    BINDING("VeltoEngine.Application", "Internal_ExternalCall", Private, Static, Void(String), "script", Application_Internal_ExternalCall) \
    BINDING("VeltoEngine.Application", "get_veltoVersion", Public, Static, String(), "", Application_get_veltoVersion) \
    BINDING("VeltoEngine.Application", "get_version", Public, Static, String(), "", Application_get_version) \
    BINDING("VeltoEngine.Application", "get_installerName", Public, Static, String(), "", Application_get_installerName) \
    BINDING("VeltoEngine.Application", "get_identifier", Public, Static, String(), "", Application_get_identifier) \
    BINDING("VeltoEngine.Application", "get_installMode", Public, Static, ApplicationInstallMode(), "", Application_get_installMode) \
    BINDING("VeltoEngine.Application", "get_sandboxType", Public, Static, ApplicationSandboxType(), "", Application_get_sandboxType) \
    BINDING("VeltoEngine.Application", "get_productName", Public, Static, String(), "", Application_get_productName) \
    BINDING("VeltoEngine.Application", "get_companyName", Public, Static, String(), "", Application_get_companyName) \
    BINDING("VeltoEngine.Application", "get_cloudProjectId", Public, Static, String(), "", Application_get_cloudProjectId) \
    BINDING("VeltoEngine.Application", "RequestAdvertisingIdentifierAsync", Public, Static, Bool(AdvertisingIdentifierCallback), "delegateMethod", Application_RequestAdvertisingIdentifierAsync) \
    BINDING("VeltoEngine.Application", "get_webSecurityEnabled", Public, Static, Bool(), "", Application_get_webSecurityEnabled) \
    BINDING("VeltoEngine.Application", "get_webSecurityHostUrl", Public, Static, String(), "", Application_get_webSecurityHostUrl) \
    BINDING("VeltoEngine.Application", "OpenURL", Public, Static, Void(String), "url", Application_OpenURL) \
    BINDING("VeltoEngine.Application", "ForceCrash", Internal, Static, Void(Int), "mode", Application_ForceCrash) \
    BINDING("VeltoEngine.Application", "get_targetFrameRate", Public, Static, Int(), "", Application_get_targetFrameRate) \
    BINDING("VeltoEngine.Application", "set_targetFrameRate", Public, Static, Void(Int), "value", Application_set_targetFrameRate) \
    BINDING("VeltoEngine.Application", "get_systemLanguage", Public, Static, SystemLanguage(), "", Application_get_systemLanguage) \
    BINDING("VeltoEngine.Application", "SetLogCallbackDefined", Private, Static, Void(Bool), "defined", Application_SetLogCallbackDefined) \
    BINDING("VeltoEngine.Application", "get_stackTraceLogType", Public, Static, StackTraceLogType(), "", Application_get_stackTraceLogType) \
    BINDING("VeltoEngine.Application", "set_stackTraceLogType", Public, Static, Void(StackTraceLogType), "value", Application_set_stackTraceLogType) \
    BINDING("VeltoEngine.Application", "GetStackTraceLogType", Public, Static, StackTraceLogType(LogType), "logType", Application_GetStackTraceLogType) \
    BINDING("VeltoEngine.Application", "SetStackTraceLogType", Public, Static, Void(LogType, StackTraceLogType), "logType, stackTraceType", Application_SetStackTraceLogType) \
    BINDING("VeltoEngine.Application", "get_backgroundLoadingPriority", Public, Static, ThreadPriority(), "", Application_get_backgroundLoadingPriority) \
    BINDING("VeltoEngine.Application", "set_backgroundLoadingPriority", Public, Static, Void(ThreadPriority), "value", Application_set_backgroundLoadingPriority) \
    BINDING("VeltoEngine.Application", "get_internetReachability", Public, Static, NetworkReachability(), "", Application_get_internetReachability) \
    BINDING("VeltoEngine.Application", "RequestUserAuthorization", Public, Static, AsyncOperation(UserAuthorization), "mode", Application_RequestUserAuthorization) \
    BINDING("VeltoEngine.Application", "HasUserAuthorization", Public, Static, Bool(UserAuthorization), "mode", Application_HasUserAuthorization) \
    BINDING("VeltoEngine.Application", "get_submitAnalytics", Internal, Static, Bool(), "", Application_get_submitAnalytics)

// Registered so scripts can call it; this player has no connection to send over.
#define VELTO_PLAYER_CONNECTION_BINDINGS(BINDING) \
    BINDING("VeltoEngine.Diagnostics.PlayerConnection", "SendFile", Public, Static, Void(String, ByteArray), "remoteFilePath, data", PlayerConnection_SendFile)

// Entry 60.
#define VELTO_RESOURCES_BINDINGS(BINDING) \
    BINDING("VeltoEngine.Resources", "FindObjectsOfTypeAll", Public, Static, ObjectArray(Type), "type", Resources_FindObjectsOfTypeAll) \
    BINDING("VeltoEngine.Resources", "Load", Public, Static, Object(String, Type), "path, systemTypeInstance", Resources_Load) \
    BINDING("VeltoEngine.Resources", "LoadAsync", Public, Static, ResourceRequest(String, Type), "path, type", Resources_LoadAsync) \
    BINDING("VeltoEngine.Resources", "LoadAll", Public, Static, ObjectArray(String, Type), "path, systemTypeInstance", Resources_LoadAll) \
    BINDING("VeltoEngine.Resources", "GetBuiltinResource", Public, Static, Object(Type, String), "type, path", Resources_GetBuiltinResource) \
    BINDING("VeltoEngine.Resources", "UnloadAsset", Public, Static, Void(Object), "assetToUnload", Resources_UnloadAsset) \
    BINDING("VeltoEngine.Resources", "UnloadUnusedAssets", Public, Static, AsyncOperation(), "", Resources_UnloadUnusedAssets)

// Entry 70: the scene handle comes first in every row.
#define VELTO_SCENE_BINDINGS(BINDING) \
    BINDING("VeltoEngine.SceneManagement.Scene", "IsValidInternal", Private, Static, Bool(Int), "sceneHandle", Scene_IsValidInternal) \
    BINDING("VeltoEngine.SceneManagement.Scene", "GetPathInternal", Private, Static, String(Int), "sceneHandle", Scene_GetPathInternal) \
    BINDING("VeltoEngine.SceneManagement.Scene", "GetNameInternal", Private, Static, String(Int), "sceneHandle", Scene_GetNameInternal) \
    BINDING("VeltoEngine.SceneManagement.Scene", "SetNameInternal", Private, Static, Void(Int, String), "sceneHandle, name", Scene_SetNameInternal) \
    BINDING("VeltoEngine.SceneManagement.Scene", "GetGUIDInternal", Private, Static, String(Int), "sceneHandle", Scene_GetGUIDInternal) \
    BINDING("VeltoEngine.SceneManagement.Scene", "GetIsLoadedInternal", Private, Static, Bool(Int), "sceneHandle", Scene_GetIsLoadedInternal) \
    BINDING("VeltoEngine.SceneManagement.Scene", "GetLoadingStateInternal", Private, Static, Int(Int), "sceneHandle", Scene_GetLoadingStateInternal) \
    BINDING("VeltoEngine.SceneManagement.Scene", "GetIsDirtyInternal", Private, Static, Bool(Int), "sceneHandle", Scene_GetIsDirtyInternal) \
    BINDING("VeltoEngine.SceneManagement.Scene", "GetBuildIndexInternal", Private, Static, Int(Int), "sceneHandle", Scene_GetBuildIndexInternal) \
    BINDING("VeltoEngine.SceneManagement.Scene", "GetRootCountInternal", Private, Static, Int(Int), "sceneHandle", Scene_GetRootCountInternal) \
    BINDING("VeltoEngine.SceneManagement.Scene", "GetRootGameObjectsInternal", Private, Static, Void(Int, SystemObject), "sceneHandle, resultRootList", Scene_GetRootGameObjectsInternal)

// Entry 71.
#define VELTO_SCENE_MANAGER_BINDINGS(BINDING) \
    BINDING("VeltoEngine.SceneManagement.SceneManager", "get_sceneCount", Public, Static, Int(), "", SceneManager_get_sceneCount) \
    BINDING("VeltoEngine.SceneManagement.SceneManager", "get_sceneCountInBuildSettings", Public, Static, Int(), "", SceneManager_get_sceneCountInBuildSettings) \
    BINDING("VeltoEngine.SceneManagement.SceneManager", "INTERNAL_CALL_GetActiveScene", Private, Static, Void(Out<Scene>), "value", SceneManager_INTERNAL_CALL_GetActiveScene) \
    BINDING("VeltoEngine.SceneManagement.SceneManager", "INTERNAL_CALL_SetActiveScene", Private, Static, Bool(Ref<Scene>), "scene", SceneManager_INTERNAL_CALL_SetActiveScene) \
    BINDING("VeltoEngine.SceneManagement.SceneManager", "INTERNAL_CALL_GetSceneByPath", Private, Static, Void(String, Out<Scene>), "scenePath, value", SceneManager_INTERNAL_CALL_GetSceneByPath) \
    BINDING("VeltoEngine.SceneManagement.SceneManager", "INTERNAL_CALL_GetSceneByName", Private, Static, Void(String, Out<Scene>), "name, value", SceneManager_INTERNAL_CALL_GetSceneByName) \
    BINDING("VeltoEngine.SceneManagement.SceneManager", "INTERNAL_CALL_GetSceneByBuildIndex", Private, Static, Void(Int, Out<Scene>), "buildIndex, value", SceneManager_INTERNAL_CALL_GetSceneByBuildIndex) \
    BINDING("VeltoEngine.SceneManagement.SceneManager", "INTERNAL_CALL_GetSceneAt", Private, Static, Void(Int, Out<Scene>), "index, value", SceneManager_INTERNAL_CALL_GetSceneAt) \
    BINDING("VeltoEngine.SceneManagement.SceneManager", "LoadSceneAsyncNameIndexInternal", Private, Static, AsyncOperation(String, Int, Bool, Bool), "sceneName, sceneBuildIndex, isAdditive, mustCompleteNextFrame", SceneManager_LoadSceneAsyncNameIndexInternal) \
    BINDING("VeltoEngine.SceneManagement.SceneManager", "INTERNAL_CALL_CreateScene", Private, Static, Void(String, Out<Scene>), "sceneName, value", SceneManager_INTERNAL_CALL_CreateScene) \
    BINDING("VeltoEngine.SceneManagement.SceneManager", "INTERNAL_CALL_UnloadSceneInternal", Private, Static, Bool(Ref<Scene>), "scene", SceneManager_INTERNAL_CALL_UnloadSceneInternal) \
    BINDING("VeltoEngine.SceneManagement.SceneManager", "INTERNAL_CALL_UnloadSceneAsyncInternal", Private, Static, AsyncOperation(Ref<Scene>), "scene", SceneManager_INTERNAL_CALL_UnloadSceneAsyncInternal) \
    BINDING("VeltoEngine.SceneManagement.SceneManager", "UnloadSceneNameIndexInternal", Private, Static, AsyncOperation(String, Int, Bool, Out<Bool>), "sceneName, sceneBuildIndex, immediately, outSuccess", SceneManager_UnloadSceneNameIndexInternal) \
    BINDING("VeltoEngine.SceneManagement.SceneManager", "INTERNAL_CALL_MergeScenes", Private, Static, Void(Ref<Scene>, Ref<Scene>), "sourceScene, destinationScene", SceneManager_INTERNAL_CALL_MergeScenes) \
    BINDING("VeltoEngine.SceneManagement.SceneManager", "INTERNAL_CALL_MoveGameObjectToScene", Private, Static, Void(GameObject, Ref<Scene>), "go, scene", SceneManager_INTERNAL_CALL_MoveGameObjectToScene)

// Entry 73.
#define VELTO_SCENE_UTILITY_BINDINGS(BINDING) \
    BINDING("VeltoEngine.SceneManagement.SceneUtility", "GetScenePathByBuildIndex", Public, Static, String(Int), "buildIndex", SceneUtility_GetScenePathByBuildIndex) \
    BINDING("VeltoEngine.SceneManagement.SceneUtility", "GetBuildIndexByScenePath", Public, Static, Int(String), "scenePath", SceneUtility_GetBuildIndexByScenePath)

// Module rows: the JSON module's registrar (RegisterJsonUtilityBindings) registers them from the
// internal-call list of the module callbacks, after the core table.
#define VELTO_JSON_UTILITY_BINDINGS(BINDING) \
    BINDING("VeltoEngine.JsonUtility", "ToJson", Public, Static, String(SystemObject, Bool), "obj, prettyPrint", JsonUtility_ToJson) \
    BINDING("VeltoEngine.JsonUtility", "FromJson", Public, Static, SystemObject(String, Type), "json, type", JsonUtility_FromJson) \
    BINDING("VeltoEngine.JsonUtility", "FromJsonOverwrite", Public, Static, Void(String, SystemObject), "json, objectToOverwrite", JsonUtility_FromJsonOverwrite)

// clang-format on
