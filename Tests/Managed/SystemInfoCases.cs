// SystemInfo, ScriptableObject and Coroutine calls of the binding tests.
using System;
using VeltoEngine;

// A scriptable class of the global namespace.
public class GlobalAsset : ScriptableObject
{
}

namespace Game
{
    public class Foo : ScriptableObject
    {
    }
}

namespace VeltoBindingTests
{
    public class PlainBehaviour : MonoBehaviour
    {
    }

    public static class SystemInfoCases
    {
        public static string Device()
        {
            return (int)SystemInfo.graphicsDeviceType + " " + SystemInfo.graphicsShaderLevel + " " +
                   SystemInfo.graphicsMemorySize + " " + SystemInfo.graphicsMultiThreaded + " " +
                   SystemInfo.graphicsDeviceName + " " + SystemInfo.graphicsUVStartsAtTop + " " +
                   SystemInfo.maxTextureSize + " " + (int)SystemInfo.npotSupport + " " + SystemInfo.supportsImageEffects;
        }

        public static string ShaderLevel()
        {
            return SystemInfo.graphicsShaderLevel.ToString();
        }

        public static string MemorySize()
        {
            return SystemInfo.graphicsMemorySize.ToString();
        }

        public static string ShaderBits()
        {
            return SystemInfo.supports2DArrayTextures + " " + SystemInfo.supportsInstancing + " " +
                   SystemInfo.supportsCubemapArrayTextures + " " + SystemInfo.supportsComputeShaders;
        }

        public static string TextureFormat(int format)
        {
            try
            {
                return SystemInfo.SupportsTextureFormat((VeltoEngine.TextureFormat)format).ToString();
            }
            catch (ArgumentException e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        public static string RenderTextureFormat(int format)
        {
            try
            {
                return SystemInfo.SupportsRenderTextureFormat((VeltoEngine.RenderTextureFormat)format).ToString();
            }
            catch (ArgumentException e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        public static string Shadows()
        {
            return SystemInfo.supportsShadows + " " + SystemInfo.supportsRawShadowDepthSampling + " " +
                   SystemInfo.supportsMotionVectors;
        }

        public static string Machine()
        {
            return SystemInfo.batteryLevel + " " + (int)SystemInfo.batteryStatus + " " + SystemInfo.deviceModel + " " +
                   (SystemInfo.processorCount >= 1) + " " + (SystemInfo.systemMemorySize >= 64) + " " +
                   (int)SystemInfo.deviceType + " " + SystemInfo.operatingSystemFamily + " " +
                   SystemInfo.supportsAccelerometer + SystemInfo.supportsGyroscope + SystemInfo.supportsLocationService +
                   SystemInfo.supportsVibration + SystemInfo.supportsAudio + " " + SystemInfo.supportsRenderTextures +
                   SystemInfo.supportsStencil;
        }

        public static string OperatingSystem()
        {
            return SystemInfo.operatingSystem;
        }

        public static string Identity()
        {
            return SystemInfo.deviceUniqueIdentifier + "|" + SystemInfo.deviceName + "|" + SystemInfo.processorType;
        }

        public static ScriptableObject ByName(string name)
        {
            return ScriptableObject.CreateInstance(name);
        }

        public static ScriptableObject ByType(Type type)
        {
            return ScriptableObject.CreateInstance(type);
        }

        public static Type TypeOf(string name)
        {
            return Type.GetType(name);
        }

        public static ScriptableObject NewFoo()
        {
            return new Game.Foo();
        }

        public static ScriptableObject NewGlobal()
        {
            return new GlobalAsset();
        }

        public static string SetDirty(ScriptableObject asset)
        {
            try
            {
                asset.SetDirty();
                return "ok";
            }
            catch (NullReferenceException e)
            {
                return e.GetType().Name;
            }
        }
    }
}
