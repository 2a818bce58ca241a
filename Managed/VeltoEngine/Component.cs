using System;
using System.Collections.Generic;

namespace VeltoEngine
{
    // The searches and messages of a component are its game object's.
    public partial class Component : Object
    {
        public Component GetComponent(Type type)
        {
            return gameObject.GetComponent(type);
        }

        public unsafe T GetComponent<T>()
        {
            var helper = new CastHelper<T>();
            GetComponentFastPath(typeof(T), new IntPtr(&helper.onePointerFurtherThanT));
            return helper.t;
        }

        public Component GetComponentInChildren(Type type)
        {
            return gameObject.GetComponentInChildren(type);
        }

        public T GetComponentInChildren<T>(bool includeInactive = false)
        {
            return gameObject.GetComponentInChildren<T>(includeInactive);
        }

        public Component GetComponentInParent(Type type)
        {
            return gameObject.GetComponentInParent(type);
        }

        public T GetComponentInParent<T>()
        {
            return gameObject.GetComponentInParent<T>();
        }

        public Component[] GetComponents(Type type)
        {
            return gameObject.GetComponents(type);
        }

        public T[] GetComponents<T>()
        {
            return gameObject.GetComponents<T>();
        }

        public void GetComponents(Type type, List<Component> results)
        {
            GetComponentsForListInternal(type, results);
        }

        public void GetComponents<T>(List<T> results)
        {
            gameObject.GetComponents<T>(results);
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

    // A component with an enabled switch.
    public partial class Behaviour : Component
    {
    }
}
