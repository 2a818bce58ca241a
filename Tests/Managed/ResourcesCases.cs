// Resources calls of the binding tests: what a load finds, printed as names and classes.
using System;
using System.Collections.Generic;
using System.Reflection;
using VeltoEngine;
using Object = VeltoEngine.Object;

namespace VeltoBindingTests
{
    public static class ResourcesCases
    {
        static string Guarded(Func<string> call)
        {
            try
            {
                return call();
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        static string Describe(Object found)
        {
            if ((object)found == null)
                return "null";
            return found.GetType().Name + " " + found.name;
        }

        public static string Load(string path, Type type)
        {
            return Guarded(() => Describe(Resources.Load(path, type)));
        }

        public static Object LoadObject(string path)
        {
            return Resources.Load(path);
        }

        public static Object LoadOf(string path, Type type)
        {
            return Resources.Load(path, type);
        }

        public static Object BuiltinObject(Type type, string name)
        {
            return Resources.GetBuiltinResource(type, name);
        }

        // The instance ids of what LoadAll finds, in order.
        public static string LoadAllIds(string path, Type type)
        {
            var ids = new List<string>();
            foreach (Object item in Resources.LoadAll(path, type))
                ids.Add((object)item == null ? "null" : item.GetInstanceID().ToString());
            return string.Join(",", ids.ToArray());
        }

        public static string LoadAll(string path, Type type)
        {
            return Guarded(() =>
            {
                Object[] found = Resources.LoadAll(path, type);
                var names = new List<string>();
                foreach (Object item in found)
                    names.Add(Describe(item));
                return found.GetType().GetElementType().Name + " [" + string.Join(", ", names.ToArray()) + "]";
            });
        }

        public static Type GameObjectType() { return typeof(GameObject); }
        public static Type TransformType() { return typeof(Transform); }
        public static Type ObjectType() { return typeof(Object); }
        public static Type MarkerType() { return typeof(Marker); }
        public static Type IntType() { return typeof(int); }
        public static Type MeshType() { return typeof(Mesh); }
        public static Type RectTransformType() { return typeof(RectTransform); }
        public static Type StringType() { return typeof(string); }

        public static string LoadAsync(string path, Type type)
        {
            ResourceRequest request = Resources.LoadAsync(path, type);
            FieldInfo pathField = typeof(ResourceRequest).GetField("m_Path", BindingFlags.NonPublic | BindingFlags.Instance);
            FieldInfo typeField = typeof(ResourceRequest).GetField("m_Type", BindingFlags.NonPublic | BindingFlags.Instance);
            object keptPath = pathField.GetValue(request);
            object keptType = typeField.GetValue(request);
            return request.isDone + " " + request.progress + " " + (keptPath == null ? "null" : "'" + keptPath + "'") +
                   " " + (keptType == null ? "null" : ((Type)keptType).Name);
        }

        public static ResourceRequest Request(string path)
        {
            return Resources.LoadAsync(path);
        }

        public static string FindAll(Type type)
        {
            Object[] found = Resources.FindObjectsOfTypeAll(type);
            if (found == null)
                return "null";
            var names = new List<string>();
            foreach (Object item in found)
                names.Add(item.name);
            return found.GetType().GetElementType().Name + " [" + string.Join(", ", names.ToArray()) + "]";
        }

        public static string Builtin(Type type, string name)
        {
            return Guarded(() => Describe(Resources.GetBuiltinResource(type, name)));
        }

        public static string Unload(Object asset)
        {
            return Guarded(() =>
            {
                Resources.UnloadAsset(asset);
                return "unloaded";
            });
        }

        public static string NameOf(Object asset)
        {
            return Guarded(() => asset.name);
        }

        public static ScriptableObject NewAsset()
        {
            GlobalAsset asset = ScriptableObject.CreateInstance<GlobalAsset>();
            asset.name = "Global";
            return asset;
        }

        public static AsyncOperation UnloadUnused()
        {
            return Resources.UnloadUnusedAssets();
        }

        public static string State(AsyncOperation operation)
        {
            return operation.isDone + " " + operation.progress;
        }
    }
}
