// Delegates for the advertising-identifier service: each notes its call in one log the native test reads.
using System;
using System.Text;

namespace VeltoBindingTests
{
    public static class AdvertisingIdentifierCases
    {
        public delegate void Callback(string advertisingId, bool trackingEnabled, string errorText);

        static readonly StringBuilder s_Log = new StringBuilder();

        // Notes "<tag>:<id>,<tracking>,<error>;".
        public static Callback Recorder(string tag)
        {
            return (id, tracking, error) =>
                s_Log.Append(tag).Append(':').Append(id).Append(',').Append(tracking ? "on" : "off").Append(',')
                    .Append(error).Append(';');
        }

        // Notes "<tag>:throw;" and throws.
        public static Callback Thrower(string tag)
        {
            return (id, tracking, error) =>
            {
                s_Log.Append(tag).Append(":throw;");
                throw new InvalidOperationException("delegate " + tag + " failed");
            };
        }

        public static string Request(Callback callback)
        {
            return VeltoEngine.Application.RequestAdvertisingIdentifierAsync(
                       (id, tracking, error) => callback(id, tracking, error))
                .ToString();
        }

        public static string TakeLog()
        {
            string text = s_Log.ToString();
            s_Log.Length = 0;
            return text;
        }
    }
}
