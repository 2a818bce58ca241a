#pragma once

// The managed types the binding list names, each with its C# spelling, the name the runtime's
// reflection gives it and the native type it crosses as: bool as one byte, int, uint and enumerations
// as 32 bits, long as 64, float and double by value, IntPtr as a 32-bit address, strings, objects and
// arrays as managed pointers, structures and out or ref values by address. A structure result of an
// "INTERNAL_" or "_Injected" method goes out through one more address after the arguments.
//
// A row's signature is a function type over these tags, such as Object(Object, Ref<Vector3>); the
// registrars check every body against the native signature it gives (VELTO_CHECK_BINDING_SIGNATURE),
// Tools/BindingGen prints the C# declaration from it and the match test compares it with reflection.

#include "Runtime/Core/Text/Hash128.h"
#include "Runtime/Math/Color/ColorRGBA.h"
#include "Runtime/Math/Matrix/Matrix4x4f.h"
#include "Runtime/Math/Rotation/Quaternionf.h"
#include "Runtime/Math/Vector/Vector3f.h"
#include "Runtime/Mono/MonoTypes.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

// A managed bool as a binding receives it: one byte, of which any value other than 0 is true.
using ManagedBool = uint8_t;

// The managed SceneManagement.Scene: one 32-bit handle, 0 for no scene.
struct ManagedSceneHandle
{
    int32_t handle;
};
static_assert(sizeof(ManagedSceneHandle) == 4, "Scene is one 32-bit handle on both sides");

// The managed Cache: the 32-bit id of a download cache, -1 for none.
struct ManagedCacheHandle
{
    int32_t handle;
};
static_assert(sizeof(ManagedCacheHandle) == 4, "Cache is one 32-bit handle on both sides");
static_assert(sizeof(Vector3f) == 12 && sizeof(Quaternionf) == 16, "the managed Vector3 and Quaternion layouts");
static_assert(sizeof(Matrix4x4f) == 64, "the managed Matrix4x4: 16 floats, column by column");
static_assert(sizeof(Hash128) == 16, "the managed Hash128: four 32-bit words, the bytes in memory order");
static_assert(sizeof(ColorRGBA32) == 4 && sizeof(ColorRGBA) == 16, "the managed Color32 and Color layouts");

enum class BindingAccess
{
    Public,
    Internal,
    Private,
};

namespace managed
{
// kCSharp: the spelling in a C# declaration; kRuntime: the reflection name (namespace, '/' between
// nested classes, "&" for out and ref, "[]" for arrays).
#define VELTO_MANAGED_TYPE(Tag, NativeType, CSharp, Runtime, IsStructure)                                              \
    struct Tag                                                                                                         \
    {                                                                                                                  \
        using Native = NativeType;                                                                                     \
        static constexpr const char* kModifier = "";                                                                   \
        static constexpr const char* kCSharp = CSharp;                                                                 \
        static constexpr const char* kRuntime = Runtime;                                                               \
        static constexpr const char* kRuntimeSuffix = "";                                                              \
        static constexpr bool kStructure = IsStructure;                                                                \
        static constexpr bool kNamesStructure = IsStructure;                                                           \
    };

// clang-format off
VELTO_MANAGED_TYPE(Void, void, "void", "System.Void", false)
VELTO_MANAGED_TYPE(Bool, ManagedBool, "bool", "System.Boolean", false)
VELTO_MANAGED_TYPE(Int, int32_t, "int", "System.Int32", false)
VELTO_MANAGED_TYPE(Long, int64_t, "long", "System.Int64", false)
VELTO_MANAGED_TYPE(Float, float, "float", "System.Single", false)
VELTO_MANAGED_TYPE(Double, double, "double", "System.Double", false)
VELTO_MANAGED_TYPE(String, MonoString*, "string", "System.String", false)
VELTO_MANAGED_TYPE(StringArray, MonoArray*, "string[]", "System.String[]", false)
VELTO_MANAGED_TYPE(IntPtr, void*, "global::System.IntPtr", "System.IntPtr", false)
VELTO_MANAGED_TYPE(SystemObject, MonoObject*, "object", "System.Object", false)
VELTO_MANAGED_TYPE(Type, MonoReflectionType*, "global::System.Type", "System.Type", false)
VELTO_MANAGED_TYPE(Array, MonoArray*, "global::System.Array", "System.Array", false)
VELTO_MANAGED_TYPE(IEnumerator, MonoObject*, "global::System.Collections.IEnumerator", "System.Collections.IEnumerator",
                   false)
VELTO_MANAGED_TYPE(Object, MonoObject*, "global::VeltoEngine.Object", "VeltoEngine.Object", false)
VELTO_MANAGED_TYPE(ObjectArray, MonoArray*, "global::VeltoEngine.Object[]", "VeltoEngine.Object[]", false)
VELTO_MANAGED_TYPE(Component, MonoObject*, "global::VeltoEngine.Component", "VeltoEngine.Component", false)
VELTO_MANAGED_TYPE(Coroutine, MonoObject*, "global::VeltoEngine.Coroutine", "VeltoEngine.Coroutine", false)
VELTO_MANAGED_TYPE(GameObject, MonoObject*, "global::VeltoEngine.GameObject", "VeltoEngine.GameObject", false)
VELTO_MANAGED_TYPE(GameObjectArray, MonoArray*, "global::VeltoEngine.GameObject[]", "VeltoEngine.GameObject[]", false)
VELTO_MANAGED_TYPE(Transform, MonoObject*, "global::VeltoEngine.Transform", "VeltoEngine.Transform", false)
VELTO_MANAGED_TYPE(HideFlags, int32_t, "global::VeltoEngine.HideFlags", "VeltoEngine.HideFlags", false)
VELTO_MANAGED_TYPE(PrimitiveType, int32_t, "global::VeltoEngine.PrimitiveType", "VeltoEngine.PrimitiveType", false)
VELTO_MANAGED_TYPE(SendMessageOptions, int32_t, "global::VeltoEngine.SendMessageOptions",
                   "VeltoEngine.SendMessageOptions", false)
VELTO_MANAGED_TYPE(Vector3, Vector3f, "global::VeltoEngine.Vector3", "VeltoEngine.Vector3", true)
VELTO_MANAGED_TYPE(Quaternion, Quaternionf, "global::VeltoEngine.Quaternion", "VeltoEngine.Quaternion", true)
VELTO_MANAGED_TYPE(Matrix4x4, Matrix4x4f, "global::VeltoEngine.Matrix4x4", "VeltoEngine.Matrix4x4", true)
VELTO_MANAGED_TYPE(KeyframeArray, MonoArray*, "global::VeltoEngine.Keyframe[]", "VeltoEngine.Keyframe[]", false)
VELTO_MANAGED_TYPE(Scene, ManagedSceneHandle, "global::VeltoEngine.SceneManagement.Scene",
                   "VeltoEngine.SceneManagement.Scene", true)
VELTO_MANAGED_TYPE(Cache, ManagedCacheHandle, "global::VeltoEngine.Cache", "VeltoEngine.Cache", true)
VELTO_MANAGED_TYPE(CacheIndexArray, MonoArray*, "global::VeltoEngine.CacheIndex[]", "VeltoEngine.CacheIndex[]", false)
VELTO_MANAGED_TYPE(Hash128, ::Hash128, "global::VeltoEngine.Hash128", "VeltoEngine.Hash128", true)
VELTO_MANAGED_TYPE(Hash128Array, MonoArray*, "global::VeltoEngine.Hash128[]", "VeltoEngine.Hash128[]", false)
// The asset bundle families.
VELTO_MANAGED_TYPE(UInt, uint32_t, "uint", "System.UInt32", false)
VELTO_MANAGED_TYPE(ULong, uint64_t, "ulong", "System.UInt64", false)
VELTO_MANAGED_TYPE(ByteArray, MonoArray*, "byte[]", "System.Byte[]", false)
VELTO_MANAGED_TYPE(AssetBundle, MonoObject*, "global::VeltoEngine.AssetBundle", "VeltoEngine.AssetBundle", false)
VELTO_MANAGED_TYPE(AssetBundleArray, MonoArray*, "global::VeltoEngine.AssetBundle[]", "VeltoEngine.AssetBundle[]",
                   false)
VELTO_MANAGED_TYPE(AssetBundleCreateRequest, MonoObject*, "global::VeltoEngine.AssetBundleCreateRequest",
                   "VeltoEngine.AssetBundleCreateRequest", false)
VELTO_MANAGED_TYPE(AssetBundleRequest, MonoObject*, "global::VeltoEngine.AssetBundleRequest",
                   "VeltoEngine.AssetBundleRequest", false)
VELTO_MANAGED_TYPE(AssetBundleManifest, MonoObject*, "global::VeltoEngine.AssetBundleManifest",
                   "VeltoEngine.AssetBundleManifest", false)
VELTO_MANAGED_TYPE(Color, ColorRGBA, "global::VeltoEngine.Color", "VeltoEngine.Color", true)
VELTO_MANAGED_TYPE(Color32, ColorRGBA32, "global::VeltoEngine.Color32", "VeltoEngine.Color32", true)
VELTO_MANAGED_TYPE(Exception, MonoObject*, "global::System.Exception", "System.Exception", false)
VELTO_MANAGED_TYPE(SystemObjectArray, MonoArray*, "object[]", "System.Object[]", false)
VELTO_MANAGED_TYPE(ScriptableObject, MonoObject*, "global::VeltoEngine.ScriptableObject", "VeltoEngine.ScriptableObject",
                   false)
VELTO_MANAGED_TYPE(AsyncOperation, MonoObject*, "global::VeltoEngine.AsyncOperation", "VeltoEngine.AsyncOperation",
                   false)
VELTO_MANAGED_TYPE(ResourceRequest, MonoObject*, "global::VeltoEngine.ResourceRequest", "VeltoEngine.ResourceRequest",
                   false)
VELTO_MANAGED_TYPE(AdvertisingIdentifierCallback, MonoObject*,
                   "global::VeltoEngine.Application.AdvertisingIdentifierCallback",
                   "VeltoEngine.Application/AdvertisingIdentifierCallback", false)
VELTO_MANAGED_TYPE(LogType, int32_t, "global::VeltoEngine.LogType", "VeltoEngine.LogType", false)
VELTO_MANAGED_TYPE(StackTraceLogType, int32_t, "global::VeltoEngine.StackTraceLogType", "VeltoEngine.StackTraceLogType",
                   false)
VELTO_MANAGED_TYPE(RuntimePlatform, int32_t, "global::VeltoEngine.RuntimePlatform", "VeltoEngine.RuntimePlatform", false)
VELTO_MANAGED_TYPE(SystemLanguage, int32_t, "global::VeltoEngine.SystemLanguage", "VeltoEngine.SystemLanguage", false)
VELTO_MANAGED_TYPE(NetworkReachability, int32_t, "global::VeltoEngine.NetworkReachability",
                   "VeltoEngine.NetworkReachability", false)
VELTO_MANAGED_TYPE(UserAuthorization, int32_t, "global::VeltoEngine.UserAuthorization", "VeltoEngine.UserAuthorization",
                   false)
VELTO_MANAGED_TYPE(ThreadPriority, int32_t, "global::VeltoEngine.ThreadPriority", "VeltoEngine.ThreadPriority", false)
VELTO_MANAGED_TYPE(ApplicationInstallMode, int32_t, "global::VeltoEngine.ApplicationInstallMode",
                   "VeltoEngine.ApplicationInstallMode", false)
VELTO_MANAGED_TYPE(ApplicationSandboxType, int32_t, "global::VeltoEngine.ApplicationSandboxType",
                   "VeltoEngine.ApplicationSandboxType", false)
VELTO_MANAGED_TYPE(BatteryStatus, int32_t, "global::VeltoEngine.BatteryStatus", "VeltoEngine.BatteryStatus", false)
VELTO_MANAGED_TYPE(OperatingSystemFamily, int32_t, "global::VeltoEngine.OperatingSystemFamily",
                   "VeltoEngine.OperatingSystemFamily", false)
VELTO_MANAGED_TYPE(GraphicsDeviceType, int32_t, "global::VeltoEngine.Rendering.GraphicsDeviceType",
                   "VeltoEngine.Rendering.GraphicsDeviceType", false)
VELTO_MANAGED_TYPE(CopyTextureSupport, int32_t, "global::VeltoEngine.Rendering.CopyTextureSupport",
                   "VeltoEngine.Rendering.CopyTextureSupport", false)
VELTO_MANAGED_TYPE(NPOTSupport, int32_t, "global::VeltoEngine.NPOTSupport", "VeltoEngine.NPOTSupport", false)
VELTO_MANAGED_TYPE(DeviceType, int32_t, "global::VeltoEngine.DeviceType", "VeltoEngine.DeviceType", false)
VELTO_MANAGED_TYPE(TextureFormat, int32_t, "global::VeltoEngine.TextureFormat", "VeltoEngine.TextureFormat", false)
VELTO_MANAGED_TYPE(RenderTextureFormat, int32_t, "global::VeltoEngine.RenderTextureFormat",
                   "VeltoEngine.RenderTextureFormat", false)
// clang-format on
#undef VELTO_MANAGED_TYPE

// An out or ref parameter: the address of the caller's variable.
#define VELTO_MANAGED_BY_REFERENCE(Tag, Modifier)                                                                      \
    template <class T>                                                                                                 \
    struct Tag                                                                                                         \
    {                                                                                                                  \
        static_assert(!std::is_void_v<typename T::Native>, "no reference to void");                                    \
        using Native = typename T::Native*;                                                                            \
        static constexpr const char* kModifier = Modifier;                                                             \
        static constexpr const char* kCSharp = T::kCSharp;                                                             \
        static constexpr const char* kRuntime = T::kRuntime;                                                           \
        static constexpr const char* kRuntimeSuffix = "&";                                                             \
        static constexpr bool kStructure = false;                                                                      \
        static constexpr bool kNamesStructure = T::kStructure;                                                         \
    };
VELTO_MANAGED_BY_REFERENCE(Ref, "ref ")
VELTO_MANAGED_BY_REFERENCE(Out, "out ")
#undef VELTO_MANAGED_BY_REFERENCE
} // namespace managed

enum class BindingKind
{
    Static,
    // The managed wrapper of the script object comes first.
    Instance,
};

// Whether a structure result goes out through a trailing address: the method names that say so.
constexpr bool IsStructureResultName(std::string_view method)
{
    constexpr std::string_view kPrefix = "INTERNAL_";
    constexpr std::string_view kSuffix = "_Injected";
    return method.substr(0, kPrefix.size()) == kPrefix ||
           (method.size() >= kSuffix.size() && method.substr(method.size() - kSuffix.size()) == kSuffix);
}

// The number of names in a comma-separated list ("" has none).
constexpr uint32_t CountParameterNames(std::string_view names)
{
    if (names.empty())
        return 0;
    uint32_t count = 1;
    for (char c : names)
        count += c == ',' ? 1 : 0;
    return count;
}

namespace detail
{
template <class Result, class... Parameters>
using NativeFunctionPointer = Result (*)(Parameters...);

template <BindingKind Kind, bool StructureResult, class Signature>
struct NativeSignatureOf;

template <class R, class... P>
struct NativeSignatureOf<BindingKind::Static, false, R(P...)>
{
    using type = NativeFunctionPointer<typename R::Native, typename P::Native...>;
};
template <class R, class... P>
struct NativeSignatureOf<BindingKind::Instance, false, R(P...)>
{
    using type = NativeFunctionPointer<typename R::Native, MonoObject*, typename P::Native...>;
};
template <class R, class... P>
struct NativeSignatureOf<BindingKind::Static, true, R(P...)>
{
    using type = NativeFunctionPointer<void, typename P::Native..., typename R::Native*>;
};
template <class R, class... P>
struct NativeSignatureOf<BindingKind::Instance, true, R(P...)>
{
    using type = NativeFunctionPointer<void, MonoObject*, typename P::Native..., typename R::Native*>;
};

template <class Signature>
struct SignatureParts;
template <class R, class... P>
struct SignatureParts<R(P...)>
{
    using Result = R;
    static constexpr uint32_t kParameterCount = sizeof...(P);
    static constexpr bool kStructureParameter = (P::kStructure || ...);
};
} // namespace detail

// The native function type of a row.
template <BindingKind Kind, class Signature, bool StructureResult>
using NativeBindingSignature = typename detail::NativeSignatureOf<Kind, StructureResult, Signature>::type;

template <class Signature>
using BindingResultType = typename detail::SignatureParts<Signature>::Result;

// One row's checks: a structure crosses by address only, its result only under the names that say so,
// every parameter is named, and the body has exactly the native signature.
#define VELTO_CHECK_BINDING_SIGNATURE(Method, Kind, Signature, Names, Function)                                        \
    static_assert(!::detail::SignatureParts<Signature>::kStructureParameter,                                           \
                  Method ": a structure parameter is passed as Ref<> or Out<>");                                       \
    static_assert(!::BindingResultType<Signature>::kStructure || ::IsStructureResultName(Method),                      \
                  Method ": a structure result needs an INTERNAL_ or _Injected name");                                 \
    static_assert(::CountParameterNames(Names) == ::detail::SignatureParts<Signature>::kParameterCount,                \
                  Method ": one name per parameter");                                                                  \
    static_assert(                                                                                                     \
        std::is_same_v<decltype(&Function),                                                                            \
                       ::NativeBindingSignature<Kind, Signature, ::BindingResultType<Signature>::kStructure>>,         \
        Method ": the body does not have the native signature of its managed declaration");
