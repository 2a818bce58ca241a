using System;
using System.Reflection;
using System.Text;
using VeltoEngine;

namespace VeltoBindingTests
{
    public static class AssetBundleCases
    {
        static string Join(string[] names)
        {
            return names == null ? "null" : "[" + string.Join(",", names) + "]";
        }

        // Every instance entry of the bundle and the manifest on a wrapper whose engine object is gone.
        public static string OnReleased(AssetBundle bundle, AssetBundleManifest manifest)
        {
            VeltoEngine.Object none = null;
            return Report.All(() => bundle.mainAsset, () => bundle.isStreamedSceneAssetBundle,
                              () => bundle.Contains("a"), () => bundle.LoadAsset("a", typeof(VeltoEngine.Object)),
                              () => bundle.LoadAssetAsync("a", typeof(VeltoEngine.Object)),
                              () => bundle.LoadAssetWithSubAssets("a", typeof(VeltoEngine.Object)),
                              () => bundle.LoadAssetWithSubAssetsAsync("a", typeof(VeltoEngine.Object)),
                              () => { bundle.Unload(false); return "ok"; }, () => bundle.GetAllAssetNames(),
                              () => bundle.GetAllScenePaths(), () => manifest.GetAllAssetBundles(),
                              () => manifest.GetAllAssetBundlesWithVariant(), () => manifest.GetAssetBundleHash("a"),
                              () => manifest.GetDirectDependencies("a"), () => manifest.GetAllDependencies("a"),
                              () => none);
        }

        // The obsolete loads and the memory loads of no bytes answer null without raising.
        public static string NullAnswers(AssetBundle bundle)
        {
            return Report.All(() => bundle.Load("a", typeof(VeltoEngine.Object)), () => bundle.LoadAsync("a", null),
                              () => bundle.LoadAll(null), () => AssetBundle.LoadFromMemory(null),
                              () => AssetBundle.LoadFromMemoryAsync(null, 0));
        }

        public static string Manifest(AssetBundleManifest manifest)
        {
            return Join(manifest.GetAllAssetBundles()) + " " + Join(manifest.GetDirectDependencies("A")) + " " +
                   Join(manifest.GetAllDependencies("a")) + " " + manifest.GetAssetBundleHash("B").ToString() + " " +
                   manifest.GetAssetBundleHash("missing").ToString();
        }

        // A bundle from a file: its names, an asset, the loaded list, then unloaded.
        public static string FromFile(string path)
        {
            AssetBundle bundle = AssetBundle.LoadFromFile(path);
            if (bundle == null)
                return "null";
            var text = new StringBuilder();
            text.Append(Join(bundle.GetAllAssetNames())).Append(' ').Append(Join(bundle.GetAllScenePaths()));
            text.Append(' ').Append(bundle.Contains("Assets\\A.PNG") ? "contains" : "missing");
            text.Append(' ').Append(AssetBundle.GetAllLoadedAssetBundles().Length);
            text.Append(' ').Append(AssetBundle.LoadFromFile(path) == null ? "twice:null" : "twice:loaded");
            bundle.Unload(true);
            text.Append(' ').Append(AssetBundle.GetAllLoadedAssetBundles().Length);
            return text.ToString();
        }

        // The request's bundle blocks until integrated; a second request of the same files has none.
        public static string FromFileAsync(string path)
        {
            AssetBundleCreateRequest first = AssetBundle.LoadFromFileAsync(path);
            AssetBundleCreateRequest second = AssetBundle.LoadFromFileAsync(path);
            AssetBundle bundle = first.assetBundle;
            string answer = (bundle != null ? "loaded" : "null") + " " + (second.assetBundle == null ? "null" : "loaded");
            AssetBundle.UnloadAllAssetBundles(true);
            return answer + " " + AssetBundle.GetAllLoadedAssetBundles().Length;
        }

        public static string FromMemory(byte[] bytes)
        {
            AssetBundle bundle = AssetBundle.LoadFromMemory(bytes);
            string answer = bundle == null ? "null" : Join(bundle.GetAllAssetNames());
            if (bundle != null)
                bundle.Unload(false);
            return answer;
        }

        public static string StreamedScene(AssetBundle bundle)
        {
            return Report.All(() => bundle.LoadAsset("a", typeof(VeltoEngine.Object)),
                              () => bundle.LoadAssetWithSubAssets("", typeof(VeltoEngine.Object)),
                              () => bundle.isStreamedSceneAssetBundle, () => bundle.mainAsset);
        }

        // The engine-only entry, reached as the engine's own code reaches it.
        static object DisableChecks(AssetBundleCreateRequest request)
        {
            typeof(AssetBundleCreateRequest)
                .GetMethod("DisableCompatibilityChecks", BindingFlags.Instance | BindingFlags.NonPublic)
                .Invoke(request, null);
            return "ok";
        }

        // Requests without a native operation.
        public static string EmptyRequests()
        {
            var create = new AssetBundleCreateRequest();
            var request = new AssetBundleRequest();
            return Report.All(() => create.assetBundle, () => DisableChecks(create),
                              () => request.asset, () => request.allAssets);
        }
    }
}
