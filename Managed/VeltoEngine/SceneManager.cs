using System;

namespace VeltoEngine.SceneManagement
{
    public enum LoadSceneMode
    {
        Single = 0,
        Additive = 1,
    }

    // The loaded scenes: counting, finding, loading, unloading, creating, merging and activating them.
    // The three Internal_ methods are the engine's notifications, looked up by name.
    public partial class SceneManager
    {
        public static void Internal_ActiveSceneChanged() {}
        public static void Internal_SceneLoaded() {}
        public static void Internal_SceneUnloaded() {}

        public static Scene GetActiveScene()
        {
            Scene scene;
            INTERNAL_CALL_GetActiveScene(out scene);
            return scene;
        }

        public static bool SetActiveScene(Scene scene)
        {
            return INTERNAL_CALL_SetActiveScene(ref scene);
        }

        public static Scene GetSceneByPath(string scenePath)
        {
            Scene scene;
            INTERNAL_CALL_GetSceneByPath(scenePath, out scene);
            return scene;
        }

        public static Scene GetSceneByName(string name)
        {
            Scene scene;
            INTERNAL_CALL_GetSceneByName(name, out scene);
            return scene;
        }

        public static Scene GetSceneByBuildIndex(int buildIndex)
        {
            Scene scene;
            INTERNAL_CALL_GetSceneByBuildIndex(buildIndex, out scene);
            return scene;
        }

        public static Scene GetSceneAt(int index)
        {
            Scene scene;
            INTERNAL_CALL_GetSceneAt(index, out scene);
            return scene;
        }

        public static AsyncOperation LoadSceneAsync(string sceneName, LoadSceneMode mode = LoadSceneMode.Single)
        {
            return LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode.Additive, false);
        }

        public static AsyncOperation LoadSceneAsync(int sceneBuildIndex, LoadSceneMode mode = LoadSceneMode.Single)
        {
            return LoadSceneAsyncNameIndexInternal(null, sceneBuildIndex, mode == LoadSceneMode.Additive, false);
        }

        // Completes in the next frame's preloading step.
        public static void LoadScene(string sceneName, LoadSceneMode mode = LoadSceneMode.Single)
        {
            LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode.Additive, true);
        }

        public static void LoadScene(int sceneBuildIndex, LoadSceneMode mode = LoadSceneMode.Single)
        {
            LoadSceneAsyncNameIndexInternal(null, sceneBuildIndex, mode == LoadSceneMode.Additive, true);
        }

        public static Scene CreateScene(string sceneName)
        {
            Scene scene;
            INTERNAL_CALL_CreateScene(sceneName, out scene);
            return scene;
        }

        [Obsolete("Use SceneManager.UnloadSceneAsync. This function is not safe to use during triggers and under other circumstances.")]
        public static bool UnloadScene(Scene scene)
        {
            return INTERNAL_CALL_UnloadSceneInternal(ref scene);
        }

        [Obsolete("Use SceneManager.UnloadSceneAsync. This function is not safe to use during triggers and under other circumstances.")]
        public static bool UnloadScene(int sceneBuildIndex)
        {
            bool success;
            UnloadSceneNameIndexInternal("", sceneBuildIndex, true, out success);
            return success;
        }

        [Obsolete("Use SceneManager.UnloadSceneAsync. This function is not safe to use during triggers and under other circumstances.")]
        public static bool UnloadScene(string sceneName)
        {
            bool success;
            UnloadSceneNameIndexInternal(sceneName, -1, true, out success);
            return success;
        }

        public static AsyncOperation UnloadSceneAsync(int sceneBuildIndex)
        {
            bool success;
            return UnloadSceneNameIndexInternal("", sceneBuildIndex, false, out success);
        }

        public static AsyncOperation UnloadSceneAsync(string sceneName)
        {
            bool success;
            return UnloadSceneNameIndexInternal(sceneName, -1, false, out success);
        }

        public static AsyncOperation UnloadSceneAsync(Scene scene)
        {
            return INTERNAL_CALL_UnloadSceneAsyncInternal(ref scene);
        }

        public static void MergeScenes(Scene sourceScene, Scene destinationScene)
        {
            INTERNAL_CALL_MergeScenes(ref sourceScene, ref destinationScene);
        }

        public static void MoveGameObjectToScene(GameObject go, Scene scene)
        {
            INTERNAL_CALL_MoveGameObjectToScene(go, ref scene);
        }
    }

    // Build-settings indices and scene paths.
    public partial class SceneUtility
    {
    }
}
