// Asset bundles, the requests that load them and their assets in the background, and the manifest of a
// set of bundles. The internal calls come from the binding list; these are the members scripts use.
using System;

namespace VeltoEngine
{
    public sealed partial class AssetBundle : Object
    {
        private AssetBundle()
        {
        }

        public static AssetBundle LoadFromFile(string path)
        {
            return LoadFromFile(path, 0, 0);
        }

        public static AssetBundle LoadFromFile(string path, uint crc)
        {
            return LoadFromFile(path, crc, 0);
        }

        public static AssetBundleCreateRequest LoadFromFileAsync(string path)
        {
            return LoadFromFileAsync(path, 0, 0);
        }

        public static AssetBundle LoadFromMemory(byte[] binary)
        {
            return LoadFromMemory(binary, 0);
        }

        public static AssetBundleCreateRequest LoadFromMemoryAsync(byte[] binary)
        {
            return LoadFromMemoryAsync(binary, 0);
        }

        public static AssetBundle[] GetAllLoadedAssetBundles()
        {
            return GetAllLoadedAssetBundles_Internal();
        }

        public Object LoadAsset(string name)
        {
            return LoadAsset(name, typeof(Object));
        }

        public Object LoadAsset(string name, Type type)
        {
            if (name == null)
                throw new NullReferenceException("The input asset name cannot be null.");
            if (type == null)
                throw new NullReferenceException("The input type cannot be null.");
            return LoadAsset_Internal(name, type);
        }

        public T LoadAsset<T>(string name) where T : Object
        {
            return (T)LoadAsset(name, typeof(T));
        }

        public AssetBundleRequest LoadAssetAsync(string name, Type type)
        {
            if (name == null)
                throw new NullReferenceException("The input asset name cannot be null.");
            if (type == null)
                throw new NullReferenceException("The input type cannot be null.");
            return LoadAssetAsync_Internal(name, type);
        }

        public Object[] LoadAssetWithSubAssets(string name, Type type)
        {
            if (name == null)
                throw new NullReferenceException("The input asset name cannot be null.");
            if (type == null)
                throw new NullReferenceException("The input type cannot be null.");
            return LoadAssetWithSubAssets_Internal(name, type);
        }

        public AssetBundleRequest LoadAssetWithSubAssetsAsync(string name, Type type)
        {
            if (name == null)
                throw new NullReferenceException("The input asset name cannot be null.");
            if (type == null)
                throw new NullReferenceException("The input type cannot be null.");
            return LoadAssetWithSubAssetsAsync_Internal(name, type);
        }

        public Object[] LoadAllAssets(Type type)
        {
            if (type == null)
                throw new NullReferenceException("The input type cannot be null.");
            return LoadAssetWithSubAssets_Internal("", type);
        }

        public AssetBundleRequest LoadAllAssetsAsync(Type type)
        {
            if (type == null)
                throw new NullReferenceException("The input type cannot be null.");
            return LoadAssetWithSubAssetsAsync_Internal("", type);
        }
    }

    public partial class AssetBundleCreateRequest : AsyncOperation
    {
    }

    public partial class AssetBundleRequest : AsyncOperation
    {
    }

    public sealed partial class AssetBundleManifest : Object
    {
        private AssetBundleManifest()
        {
        }

        public Hash128 GetAssetBundleHash(string assetBundleName)
        {
            Hash128 value;
            INTERNAL_CALL_GetAssetBundleHash(this, assetBundleName, out value);
            return value;
        }
    }
}
