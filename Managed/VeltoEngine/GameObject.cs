using System;
using System.Collections.Generic;
using VeltoEngine.SceneManagement;

namespace VeltoEngine
{
    public enum PrimitiveType
    {
        Sphere = 0,
        Capsule = 1,
        Cylinder = 2,
        Cube = 3,
        Plane = 4,
        Quad = 5,
    }

    // The player ignores the options: a message nobody receives is never reported.
    public enum SendMessageOptions
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1,
    }

    public sealed partial class GameObject : Object
    {
        // The engine makes the game object and binds this wrapper to it.
        public GameObject()
        {
            Internal_CreateGameObject(this, null);
        }

        public GameObject(string name)
        {
            Internal_CreateGameObject(this, name);
        }

        public GameObject(string name, params Type[] components)
        {
            Internal_CreateGameObject(this, name);
            foreach (Type componentType in components)
                AddComponent(componentType);
        }

        public Scene scene
        {
            get
            {
                Scene value;
                INTERNAL_get_scene(out value);
                return value;
            }
        }

        public Component AddComponent(Type componentType)
        {
            return Internal_AddComponentWithType(componentType);
        }

        public T AddComponent<T>() where T : Component
        {
            return AddComponent(typeof(T)) as T;
        }

        public Component GetComponent(string type)
        {
            return GetComponentByName(type);
        }

        // The engine writes the result into the field before the address it is given, so no box is made.
        public unsafe T GetComponent<T>()
        {
            var helper = new CastHelper<T>();
            GetComponentFastPath(typeof(T), new IntPtr(&helper.onePointerFurtherThanT));
            return helper.t;
        }

        public Component GetComponentInChildren(Type type)
        {
            return GetComponentInChildren(type, false);
        }

        public T GetComponentInChildren<T>(bool includeInactive = false)
        {
            return (T)(object)GetComponentInChildren(typeof(T), includeInactive);
        }

        public T GetComponentInParent<T>()
        {
            return (T)(object)GetComponentInParent(typeof(T));
        }

        public Component[] GetComponents(Type type)
        {
            return (Component[])GetComponentsInternal(type, false, false, true, false, null);
        }

        public T[] GetComponents<T>()
        {
            return (T[])GetComponentsInternal(typeof(T), true, false, true, false, null);
        }

        public void GetComponents(Type type, List<Component> results)
        {
            GetComponentsInternal(type, false, false, true, false, results);
        }

        public void GetComponents<T>(List<T> results)
        {
            GetComponentsInternal(typeof(T), true, false, true, false, results);
        }

        public Component[] GetComponentsInChildren(Type type, bool includeInactive = false)
        {
            return (Component[])GetComponentsInternal(type, false, true, includeInactive, false, null);
        }

        public T[] GetComponentsInChildren<T>(bool includeInactive = false)
        {
            return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive, false, null);
        }

        public void GetComponentsInChildren<T>(bool includeInactive, List<T> results)
        {
            GetComponentsInternal(typeof(T), true, true, includeInactive, false, results);
        }

        public Component[] GetComponentsInParent(Type type, bool includeInactive = false)
        {
            return (Component[])GetComponentsInternal(type, false, true, includeInactive, true, null);
        }

        public T[] GetComponentsInParent<T>(bool includeInactive = false)
        {
            return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive, true, null);
        }

        public void GetComponentsInParent<T>(bool includeInactive, List<T> results)
        {
            GetComponentsInternal(typeof(T), true, true, includeInactive, true, results);
        }

        public void SendMessageUpwards(string methodName)
        {
            SendMessageUpwards(methodName, null, SendMessageOptions.RequireReceiver);
        }

        public void SendMessageUpwards(string methodName, object value)
        {
            SendMessageUpwards(methodName, value, SendMessageOptions.RequireReceiver);
        }

        public void SendMessage(string methodName)
        {
            SendMessage(methodName, null, SendMessageOptions.RequireReceiver);
        }

        public void SendMessage(string methodName, object value)
        {
            SendMessage(methodName, value, SendMessageOptions.RequireReceiver);
        }

        public void BroadcastMessage(string methodName)
        {
            BroadcastMessage(methodName, null, SendMessageOptions.RequireReceiver);
        }

        public void BroadcastMessage(string methodName, object value)
        {
            BroadcastMessage(methodName, value, SendMessageOptions.RequireReceiver);
        }
    }

    // The fast component lookup's result slot: the engine writes t through the address of the field after it.
    internal struct CastHelper<T>
    {
        public T t;
        public IntPtr onePointerFurtherThanT;
    }
}
