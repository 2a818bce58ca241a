// Generated from the cached record's list: every class and method that native code looks up by name
// once per domain load. Empty where nothing reads them yet; the code that gives one its behaviour
// moves it to a file of its own. Built with VELTO_ENGINE_VARIANT, two entries are left out for the
// tests of a missing entry.
using System;

namespace VeltoEngine
{
    public class _AndroidJNIHelper
    {
    }
    public class AndroidJNIHelper
    {
    }
    public class AssemblyIsEditorAssembly : Attribute
    {
    }
    public struct AtomicSafetyHandle
    {
    }
    public class BitStream
    {
    }
    public struct BoneWeight
    {
    }
    public struct CachedAssetBundle
    {
    }
    public class Camera : Behaviour
    {
        public static void FireOnPostRender() {}
        public static void FireOnPreCull() {}
        public static void FireOnPreRender() {}
    }
    public class ContextMenu : Attribute
    {
    }
    public class CullingGroup
    {
        public static void SendEvents() {}
    }
    public class CustomRenderTexture : RenderTexture
    {
    }
    public struct CustomRenderTextureUpdateZone
    {
    }
    public class DiagnosticSwitch
    {
        public static void AppendDiagnosticSwitchToList() {}
    }
    public class Display
    {
        public static void FireDisplaysUpdated() {}
        public static void RecreateDisplayList() {}
    }
    public struct ExposedReference<T>
    {
    }
    public class FailedToLoadScriptObject : VeltoEngine.Object
    {
    }
    public struct GradientAlphaKey
    {
    }
    public struct GradientColorKey
    {
    }
    public class HelpURLAttribute : Attribute
    {
    }
#if !VELTO_ENGINE_VARIANT
    public class HideInInspector : Attribute
    {
    }
#endif
    public class HostData
    {
    }
    public class ImageEffectOpaque : Attribute
    {
    }
    public class ImageEffectTransformsToLDR : Attribute
    {
    }
    public interface ISerializationCallbackReceiver
    {
        void OnAfterDeserialize();
        void OnBeforeSerialize();
    }
    public class LightmapData
    {
    }
    public struct LOD
    {
    }
    public struct NetworkMessageInfo
    {
    }
    public struct NetworkPlayer
    {
    }
    public struct NetworkViewID
    {
    }
    public struct Plane
    {
    }
    public class PreferBinarySerialization : Attribute
    {
    }
    public class ProceduralPropertyDescription
    {
    }
    public class RectTransform : Transform
    {
        public static void SendReapplyDrivenProperties() {}
    }
    public class RenderTexture : Texture
    {
    }
    public struct Resolution
    {
    }
    public class RPC : Attribute
    {
    }
    public class SendMouseEvents
    {
        public static void DoSendMouseEvents() {}
        public static void SetMouseMoved() {}
    }
    public class SerializeField : Attribute
    {
    }
    public class SerializePrivateVariables : Attribute
    {
    }
    public class Texture : VeltoEngine.Object
    {
    }
    public class TrackedReference
    {
    }
    public class VeltoSynchronizationContext
    {
        public static void ExecuteTasks() {}
        public static void InitializeSynchronizationContext() {}
    }
}

namespace VeltoEngine.Collections
{
    public enum Allocator { None = 0 }
    public class DeallocateOnJobCompletionAttribute : Attribute
    {
    }
    public class NativeContainerAttribute : Attribute
    {
    }
    public class NativeContainerSupportsAtomicWriteAttribute : Attribute
    {
    }
    public class NativeContainerSupportsMinMaxWriteRestrictionAttribute : Attribute
    {
    }
    public class ReadOnlyAttribute : Attribute
    {
    }
    public class ReadWriteAttribute : Attribute
    {
    }
    public class WriteOnlyAttribute : Attribute
    {
    }
}

namespace VeltoEngine.CSSLayout
{
    public class Native
    {
        public static void CSSNodeMeasureInvoke() {}
    }
}

namespace VeltoEngine.Events
{
    public class VeltoEventBase
    {
    }
}

namespace VeltoEngine.Experimental.Rendering
{
    public struct CullingParameters
    {
    }
    public struct CullResults
    {
    }
    public struct DrawShadowsSettings
    {
    }
    public class RenderPipelineManager
    {
        public static void CleanupRenderPipeline() {}
        public static void DoRenderLoop_Internal() {}
    }
    public struct ShadowSplitData
    {
    }
    public struct VisibleLight
    {
    }
    public struct VisibleReflectionProbe
    {
    }
}

namespace VeltoEngine.Networking.PlayerConnection
{
    public class PlayerConnection
    {
        public static void ConnectedCallbackInternal() {}
        public static void DisconnectedCallback() {}
        public static void MessageCallbackInternal() {}
    }
}

namespace VeltoEngine.Playables
{
    public struct Playable
    {
    }
    public class PlayableAsset : ScriptableObject
    {
        public static void Internal_CreatePlayable() {}
        public static void Internal_GetPlayableAssetDuration() {}
    }
    public class PlayableBehaviour
    {
    }
    public struct PlayableGraph
    {
    }
    public struct PlayableHandle
    {
    }
    public struct PlayableOutput
    {
    }
    public struct PlayableOutputHandle
    {
    }
    public struct ScriptPlayableOutput
    {
    }
}

namespace VeltoEngine.Profiling
{
    public class CustomSampler : Sampler
    {
    }
    public class Recorder
    {
    }
    public class Sampler
    {
    }
}

namespace VeltoEngine.Rendering
{
    public class CommandBuffer
    {
    }
    public struct ReflectionProbeBlendInfo
    {
    }
    public struct SphericalHarmonicsL2
    {
    }
}

namespace VeltoEngine.Serialization
{
    public class FormerlySerializedAsAttribute : Attribute
    {
    }
}

namespace VeltoEngine.V2D
{
    public class SpriteAtlasManager
    {
        public static void RequestAtlas() {}
    }
}

namespace VeltoEngine.Windows.Speech
{
    public class DictationRecognizer
    {
        public static void DictationRecognizer_InvokeCompletedEvent() {}
        public static void DictationRecognizer_InvokeErrorEvent() {}
        public static void DictationRecognizer_InvokeHypothesisGeneratedEvent() {}
        public static void DictationRecognizer_InvokeResultGeneratedEvent() {}
    }
    public class PhraseRecognitionSystem
    {
        public static void PhraseRecognitionSystem_InvokeErrorEvent() {}
        public static void PhraseRecognitionSystem_InvokeStatusChangedEvent() {}
    }
    public class PhraseRecognizer
    {
        public static void InvokePhraseRecognizedEvent() {}
        public static void MarshalSemanticMeaning() {}
    }
}
