// Scene, SceneManager and SceneUtility calls of the binding tests. Scenes are made from their handles
// through reflection, as the engine writes them.
using System;
using System.Collections.Generic;
using System.Reflection;
using VeltoEngine;
using VeltoEngine.SceneManagement;

namespace VeltoBindingTests
{
    public static class SceneBindingCases
    {
        const BindingFlags kHidden = BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance;

        static string Guarded(Func<string> call)
        {
            try
            {
                return call();
            }
            catch (Exception e)
            {
                // Calls through reflection arrive wrapped.
                if (e is TargetInvocationException && e.InnerException != null)
                    e = e.InnerException;
                if (e is ArgumentNullException)
                    return e.GetType().Name + " " + ((ArgumentNullException)e).ParamName;
                return e.GetType().Name + ": " + e.Message;
            }
        }

        static Scene Make(int handle)
        {
            object boxed = new Scene();
            typeof(Scene).GetField("m_Handle", kHidden).SetValue(boxed, handle);
            return (Scene)boxed;
        }

        static string Text(string value)
        {
            return value == null ? "null" : "'" + value + "'";
        }

        static object Hidden(Scene scene, string property)
        {
            return typeof(Scene).GetProperty(property, kHidden).GetValue(scene, null);
        }

        public static string Describe(int handle)
        {
            Scene scene = Make(handle);
            return scene.IsValid() + " " + Text(scene.path) + " " + Text(scene.name) + " " + Hidden(scene, "guid") +
                   " " + scene.isLoaded + " " + (int)Hidden(scene, "loadingState") + " " + scene.buildIndex + " " +
                   scene.rootCount + " " + scene.isDirty;
        }

        public static string Rename(int handle, string name)
        {
            return Guarded(() =>
            {
                Scene scene = Make(handle);
                scene.name = name;
                return Text(scene.name);
            });
        }

        public static string Count()
        {
            return SceneManager.sceneCount + " " + SceneManager.sceneCountInBuildSettings;
        }

        public static string At(int index)
        {
            return Guarded(() => SceneManager.GetSceneAt(index).handle.ToString());
        }

        public static string ByName(string name)
        {
            return SceneManager.GetSceneByName(name).handle.ToString();
        }

        public static string ByPath(string path)
        {
            return SceneManager.GetSceneByPath(path).handle.ToString();
        }

        public static string ByBuildIndex(int index)
        {
            return Guarded(() => SceneManager.GetSceneByBuildIndex(index).handle.ToString());
        }

        public static string Active()
        {
            return SceneManager.GetActiveScene().handle.ToString();
        }

        public static string SetActive(int handle)
        {
            return Guarded(() => SceneManager.SetActiveScene(Make(handle)).ToString());
        }

        public static string Create(string name)
        {
            return Guarded(() => SceneManager.CreateScene(name).handle.ToString());
        }

        public static string Load(string name, int index)
        {
            return Guarded(() =>
            {
                var load = typeof(SceneManager).GetMethod("LoadSceneAsyncNameIndexInternal", kHidden);
                object operation = load.Invoke(null, new object[] {name, index, true, false});
                return operation == null ? "null" : operation.GetType().Name;
            });
        }

        public static AsyncOperation LoadOperation(string name)
        {
            return SceneManager.LoadSceneAsync(name, LoadSceneMode.Additive);
        }

        public static string Unload(int handle)
        {
            return Guarded(() =>
            {
#pragma warning disable 618
                return SceneManager.UnloadScene(Make(handle)).ToString();
#pragma warning restore 618
            });
        }

        public static string UnloadAsync(int handle)
        {
            return Guarded(() =>
            {
                AsyncOperation operation = SceneManager.UnloadSceneAsync(Make(handle));
                return operation == null ? "null" : operation.GetType().Name;
            });
        }

        public static string UnloadByNameIndex(string name, int index, bool immediately)
        {
            return Guarded(() =>
            {
                var unload = typeof(SceneManager).GetMethod("UnloadSceneNameIndexInternal", kHidden);
                object[] arguments = {name, index, immediately, false};
                object operation = unload.Invoke(null, arguments);
                return (operation == null ? "null" : operation.GetType().Name) + " " + arguments[3];
            });
        }

        public static string Merge(int source, int destination)
        {
            return Guarded(() =>
            {
                SceneManager.MergeScenes(Make(source), Make(destination));
                return "merged";
            });
        }

        public static string Move(GameObject go, int handle)
        {
            return Guarded(() =>
            {
                SceneManager.MoveGameObjectToScene(go, Make(handle));
                return "moved";
            });
        }

        static string Names(List<GameObject> roots)
        {
            var names = new List<string>();
            foreach (GameObject root in roots)
                names.Add(root.name);
            return string.Join(",", names.ToArray());
        }

        public static string Roots(int handle)
        {
            return Guarded(() => Names(new List<GameObject>(Make(handle).GetRootGameObjects())));
        }

        // Into one list twice through the internal call, its array given short: names, count and version.
        public static string FillTwice(int handle, List<GameObject> list)
        {
            var fill = typeof(Scene).GetMethod("GetRootGameObjectsInternal", kHidden);
            var version = typeof(List<GameObject>).GetField("_version", kHidden);
            string text = "";
            for (int i = 0; i < 2; ++i)
            {
                fill.Invoke(null, new object[] {handle, list});
                text += Names(list) + " " + list.Count + " " + version.GetValue(list) + ";";
            }
            return text;
        }

        public static AssetBundle LoadBundle(string path)
        {
            return AssetBundle.LoadFromFile(path);
        }

        public static string UnloadBundle(AssetBundle bundle)
        {
            string paths = string.Join(",", bundle.GetAllScenePaths());
            bundle.Unload(true);
            return paths;
        }

        public static List<GameObject> EmptyGameObjectList()
        {
            return new List<GameObject>();
        }

        public static string PathOf(int index)
        {
            return Text(SceneUtility.GetScenePathByBuildIndex(index));
        }

        public static string IndexOf(string path)
        {
            return SceneUtility.GetBuildIndexByScenePath(path).ToString();
        }
    }
}
