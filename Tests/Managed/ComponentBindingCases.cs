// Test scripts of the destruction, object search, creation, component search and message bindings of
// Object, GameObject and Component. Answers are texts as in BindingCases.cs.
using System;
using System.Collections.Generic;
using System.Reflection;
using System.Text;
using VeltoEngine;

namespace VeltoBindingTests
{
    public class Marker : MonoBehaviour
    {
    }

    public class OtherMarker : MonoBehaviour
    {
    }

    // Records every message it receives as "<game object>:<method>(<value>)".
    public class Receiver : MonoBehaviour
    {
        public static StringBuilder Trace = new StringBuilder();

        public static string Take()
        {
            string text = Trace.ToString();
            Trace.Length = 0;
            return text;
        }

        void Ping(object value)
        {
            Trace.Append(gameObject.name).Append(":Ping(").Append(Report.Text(value)).Append(") ");
        }
    }

    public static class DestroyCases
    {
        // Null and destroyed objects, through every destruction call: nothing raises.
        public static string NothingToDestroy(VeltoEngine.Object destroyed)
        {
            return Report.All(() => { VeltoEngine.Object.Destroy(null); return "ok"; },
                              () => { VeltoEngine.Object.Destroy(destroyed, 1.0f); return "ok"; },
                              () => { VeltoEngine.Object.DestroyObject(null); return "ok"; },
                              () => { VeltoEngine.Object.DestroyImmediate(null); return "ok"; },
                              () => { VeltoEngine.Object.DestroyImmediate(destroyed, true); return "ok"; });
        }

        public static void Destroy(VeltoEngine.Object target, float delay, bool asDestroyObject)
        {
            if (asDestroyObject)
                VeltoEngine.Object.DestroyObject(target, delay);
            else
                VeltoEngine.Object.Destroy(target, delay);
        }

        // The name read after the immediate destruction: the wrapper is empty then.
        public static string DestroyImmediate(GameObject target, bool allowDestroyingAssets)
        {
            VeltoEngine.Object.DestroyImmediate(target, allowDestroyingAssets);
            return Report.Run(() => target.name);
        }
    }

    public static class FindCases
    {
        static string Names(VeltoEngine.Object[] found)
        {
            if (found == null)
                return "null";
            var names = new string[found.Length];
            for (int i = 0; i < found.Length; ++i)
                names[i] = found[i].name;
            return found.GetType().GetElementType().Name + "[" + string.Join(",", names) + "]";
        }

        // FindObjectsOfType, FindSceneObjectsOfType, FindObjectsOfTypeIncludingAssets.
        public static string Modes(Type type)
        {
            return Report.All(() => Names(VeltoEngine.Object.FindObjectsOfType(type)),
                              () => Names(VeltoEngine.Object.FindSceneObjectsOfType(type)),
                              () => Names(VeltoEngine.Object.FindObjectsOfTypeIncludingAssets(type)));
        }

        public static string Typed()
        {
            GameObject[] found = VeltoEngine.Object.FindObjectsOfType<GameObject>();
            return Names(found) + " " + Report.Text(VeltoEngine.Object.FindObjectOfType<Transform>() != null);
        }

        public static Type StringType()
        {
            return typeof(string);
        }
    }

    public static class CreationCases
    {
        public static string Primitive(int type)
        {
            return Report.Run(() => GameObject.CreatePrimitive((PrimitiveType)type));
        }

        // "<name> <active> <has transform> <wrapper bound>" for no name, null, "" and a name.
        public static string Constructors()
        {
            return Report.All(() => Describe(new GameObject()), () => Describe(new GameObject((string)null)),
                              () => Describe(new GameObject("")), () => Describe(new GameObject("Made", typeof(Marker))));
        }

        static string Describe(GameObject made)
        {
            return "'" + made.name + "' " + Report.Text(made.activeSelf) + " " + Report.Text(made.transform != null) +
                   " " + Report.Text(made.transform.gameObject == made) + " " + Report.Text(made.GetComponent<Marker>() != null);
        }

        // Adding by managed type and by class name; refusals answer null.
        public static string Add(GameObject target)
        {
            return Report.All(() => target.AddComponent<Marker>() != null ? "Marker" : "null",
                              () => target.AddComponent(typeof(MonoBehaviour)),
                              () => AddByName(target, "Nope"),
                              () => AddByName(target, "Marker") != null ? "Marker" : "null");
        }

        static object AddByName(GameObject target, string className)
        {
            MethodInfo add = typeof(GameObject).GetMethod("AddComponentInternal", BindingFlags.NonPublic | BindingFlags.Instance);
            return add.Invoke(target, new object[] {className});
        }
    }

    public static class SearchCases
    {
        static string Name(Component found)
        {
            return found == null ? "null" : found.gameObject.name + "." + found.GetType().Name;
        }

        // The first match on the object itself, by managed type, by the fast path and by class name.
        public static string OnSelf(GameObject target)
        {
            return Report.All(() => Name(target.GetComponent(typeof(Transform))),
                              () => Name(target.GetComponent<Marker>()),
                              () => Name(target.GetComponent<OtherMarker>()),
                              () => Name(target.GetComponent("Marker")),
                              () => Name(target.GetComponent("VeltoBindingTests.Marker")),
                              () => Name(target.GetComponent("Transform")),
                              () => Name(target.GetComponent((Type)null)),
                              () => Name(target.GetComponent<Transform>().GetComponent<Marker>()));
        }

        public static string Children(GameObject start)
        {
            return Report.All(() => Name(start.GetComponentInChildren<Marker>()),
                              () => Name(start.GetComponentInChildren<Marker>(true)),
                              () => Names(start.GetComponentsInChildren<Marker>()),
                              () => Names(start.GetComponentsInChildren<Marker>(true)));
        }

        public static string Parents(GameObject start)
        {
            return Report.All(() => Name(start.GetComponentInParent<Marker>()),
                              () => Names(start.GetComponentsInParent<Marker>()),
                              () => Names(start.GetComponentsInParent<Marker>(true)));
        }

        static string Names<T>(T[] found) where T : Component
        {
            var names = new string[found.Length];
            for (int i = 0; i < found.Length; ++i)
                names[i] = Name(found[i]);
            return typeof(T).Name + "[" + string.Join(",", names) + "]";
        }

        static FieldInfo ListField(string name)
        {
            return typeof(List<Marker>).GetField(name, BindingFlags.NonPublic | BindingFlags.Instance);
        }

        // A list of capacity nulls, its size field then set to size, filled by GetComponents: "<count>
        // <items kept or new> <items length> <version step> <names>".
        public static string IntoList(GameObject start, int capacity, int size)
        {
            var list = new List<Marker>(capacity);
            for (int i = 0; i < capacity; ++i)
                list.Add(null);
            ListField("_size").SetValue(list, size);
            object before = ListField("_items").GetValue(list);
            int version = (int)ListField("_version").GetValue(list);
            start.GetComponentsInChildren<Marker>(true, list);
            var items = (Marker[])ListField("_items").GetValue(list);
            var names = new string[list.Count];
            for (int i = 0; i < list.Count; ++i)
                names[i] = Name(list[i]);
            return list.Count + " " + (object.ReferenceEquals(before, items) ? "kept" : "new") + " " + items.Length +
                   " " + ((int)ListField("_version").GetValue(list) - version) + " [" + string.Join(",", names) + "]";
        }

        // Lists the engine must not write: of another element class, of values, and no list at all.
        public static string WrongLists(GameObject start)
        {
            MethodInfo internalSearch = typeof(GameObject).GetMethod("GetComponentsInternal", BindingFlags.NonPublic | BindingFlags.Instance);
            var others = new List<OtherMarker>();
            var numbers = new List<int> {7};
            string text = "not a list";
            return Report.All(() => internalSearch.Invoke(start, new object[] {typeof(Marker), false, true, true, false, others}),
                              () => others.Count,
                              () => internalSearch.Invoke(start, new object[] {typeof(Marker), false, true, true, false, numbers}),
                              () => numbers.Count + " " + numbers[0],
                              () => internalSearch.Invoke(start, new object[] {typeof(Marker), false, true, true, false, text}),
                              () => text);
        }

        // The component's own game object only, transform first.
        public static string OfComponent(Component component)
        {
            var list = new List<Component>();
            component.GetComponents(typeof(Component), list);
            var names = new string[list.Count];
            for (int i = 0; i < list.Count; ++i)
                names[i] = Name(list[i]);
            return Report.All(() => "[" + string.Join(",", names) + "]", () => Name(component.GetComponent("Marker")),
                              () => Name(component.GetComponent<Marker>()));
        }

        delegate void FastPath(IntPtr slotEnd);

        // The fast path on a destroyed object and on a detached component: the slot before the address is
        // nulled before the raise. "<raised> <slot cleared>" each. (The runtime itself refuses a null this
        // before any instance internal call.)
        public static unsafe string FastPathRaises(GameObject destroyed, Component detached)
        {
            MethodInfo onGameObject = typeof(GameObject).GetMethod("GetComponentFastPath", BindingFlags.NonPublic | BindingFlags.Instance);
            MethodInfo onComponent = typeof(Component).GetMethod("GetComponentFastPath", BindingFlags.NonPublic | BindingFlags.Instance);
            return WithSlot(slotEnd => onGameObject.Invoke(destroyed, new object[] {typeof(Marker), slotEnd})) + " | " +
                   WithSlot(slotEnd => onComponent.Invoke(detached, new object[] {typeof(Marker), slotEnd}));
        }

        static unsafe string WithSlot(FastPath call)
        {
            IntPtr* slots = stackalloc IntPtr[2];
            slots[0] = new IntPtr(0x1234);
            string raised = "returned";
            try
            {
                call(new IntPtr(&slots[1]));
            }
            catch (Exception e)
            {
                raised = Report.Thrown(e);
            }
            return raised + " " + (slots[0] == IntPtr.Zero ? "cleared" : "kept");
        }

        // For the benchmark: count lookups by the fast path, or into one reused list.
        public static int FastPathLoop(GameObject target, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += target.GetComponent<Marker>() != null ? 1 : 0;
            return found;
        }

        static List<Marker> s_Reused = new List<Marker>();

        public static int ListLoop(GameObject target, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
            {
                target.GetComponents<Marker>(s_Reused);
                found += s_Reused.Count;
            }
            return found;
        }

        // The managed heap's growth over count fast lookups (after one to warm up).
        public static long FastPathAllocation(GameObject target, int count)
        {
            FastPathLoop(target, 1);
            long before = GC.GetTotalMemory(false);
            FastPathLoop(target, count);
            return GC.GetTotalMemory(false) - before;
        }
    }

    public static class MessageCases
    {
        // SendMessage, SendMessageUpwards and BroadcastMessage from the game object and from a component.
        public static string Send(GameObject target, Component fromComponent)
        {
            Receiver.Take();
            target.SendMessage("Ping", 1);
            string own = Receiver.Take();
            target.SendMessageUpwards("Ping", "up");
            string up = Receiver.Take();
            target.BroadcastMessage("Ping", "down");
            string down = Receiver.Take();
            fromComponent.SendMessage("Ping", 2.5f);
            string component = Receiver.Take();
            fromComponent.BroadcastMessage("Ping", "b", SendMessageOptions.DontRequireReceiver);
            string componentDown = Receiver.Take();
            fromComponent.SendMessageUpwards("Ping", "u");
            return own + "| " + up + "| " + down + "| " + component + "| " + componentDown + "| " + Receiver.Take();
        }

        public static string Detached(Component detached)
        {
            return Report.All(() => { detached.SendMessage("Ping"); return "sent"; },
                              () => detached.GetComponent("Marker"));
        }
    }
}
