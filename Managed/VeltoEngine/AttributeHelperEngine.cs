using System;

namespace VeltoEngine
{
    // Marks a component class of which a game object may hold only one.
    [AttributeUsage(AttributeTargets.Class, Inherited = false)]
    public sealed class DisallowMultipleComponent : Attribute {}

    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
    public sealed class RequireComponent : Attribute
    {
        public Type m_Type0;
        public Type m_Type1;
        public Type m_Type2;

        public RequireComponent(Type requiredComponent) { m_Type0 = requiredComponent; }
        public RequireComponent(Type requiredComponent, Type requiredComponent2)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
        }
    }

    // The execution order a script class declares for itself.
    [AttributeUsage(AttributeTargets.Class)]
    public class DefaultExecutionOrder : Attribute
    {
        public int order;

        public DefaultExecutionOrder(int order) { this.order = order; }
    }

    // The questions native code asks about script classes, answered from their attributes.
    static class AttributeHelperEngine
    {
        public static Type GetParentTypeDisallowingMultipleInclusion(Type type)
        {
            for (Type current = type; current != null && current != typeof(MonoBehaviour); current = current.BaseType)
            {
                if (Attribute.IsDefined(current, typeof(DisallowMultipleComponent), false))
                    return current;
            }
            return null;
        }

        public static Type[] GetRequiredComponents(Type type)
        {
            System.Collections.Generic.List<Type> required = null;
            for (Type current = type; current != null && current != typeof(MonoBehaviour); current = current.BaseType)
            {
                foreach (RequireComponent attribute in current.GetCustomAttributes(typeof(RequireComponent), false))
                {
                    if (required == null)
                        required = new System.Collections.Generic.List<Type>();
                    foreach (Type each in new[] {attribute.m_Type0, attribute.m_Type1, attribute.m_Type2})
                    {
                        if (each != null)
                            required.Add(each);
                    }
                }
            }
            return required != null ? required.ToArray() : null;
        }

        public static int GetDefaultExecutionOrderFor(Type type)
        {
            object[] attributes = type.GetCustomAttributes(typeof(DefaultExecutionOrder), false);
            return attributes.Length > 0 ? ((DefaultExecutionOrder)attributes[0]).order : 0;
        }

        public static bool CheckIsEditorScript(Type type)
        {
            return false;
        }
    }

    // A native enumeration's names, values and annotations.
    public class EnumInfo
    {
        public string[] names;
        public int[] values;
        public string[] annotations;
        public bool isFlags;

        internal static EnumInfo CreateEnumInfoFromNativeEnum(string[] names, int[] values, string[] annotations,
                                                               bool isFlags)
        {
            EnumInfo info = new EnumInfo();
            info.names = names;
            info.values = values;
            info.annotations = annotations;
            info.isFlags = isFlags;
            return info;
        }
    }
}
