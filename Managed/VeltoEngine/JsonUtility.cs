namespace VeltoEngine
{
    // Script objects as JSON text: the serializable fields of an object, written or read by the native
    // JSON module. The typed forms below only forward to the internal calls.
    public sealed partial class JsonUtility
    {
        private JsonUtility()
        {
        }

        public static string ToJson(object obj)
        {
            return ToJson(obj, false);
        }

        public static T FromJson<T>(string json)
        {
            return (T)FromJson(json, typeof(T));
        }
    }
}
