// AsyncOperation, ColorUtility and PlayerConnection calls of the binding tests.
using System;
using System.Reflection;
using VeltoEngine;

namespace VeltoBindingTests
{
    public static class AsyncOperationCases
    {
        static string Guarded(Func<string> call)
        {
            try
            {
                return call();
            }
            catch (NullReferenceException e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        public static string Priority(AsyncOperation operation, int value)
        {
            return Guarded(() =>
            {
                operation.priority = value;
                return operation.priority.ToString();
            });
        }

        public static string State(AsyncOperation operation)
        {
            return Guarded(() => operation.isDone + " " + operation.progress + " " + operation.allowSceneActivation);
        }

        public static string Activation(AsyncOperation operation, bool value)
        {
            return Guarded(() =>
            {
                operation.allowSceneActivation = value;
                return operation.allowSceneActivation.ToString();
            });
        }

        public static string Destroy(AsyncOperation operation)
        {
            typeof(AsyncOperation).GetMethod("InternalDestroy", BindingFlags.NonPublic | BindingFlags.Instance)
                .Invoke(operation, null);
            return "destroyed";
        }

        public static string Parse(string text)
        {
            Color32 color;
            bool understood = ColorUtility.TryParseHtmlString(text, out color);
            return understood + " " + color.r + "," + color.g + "," + color.b + "," + color.a;
        }

        public static string SendFile()
        {
            VeltoEngine.Diagnostics.PlayerConnection.SendFile("remote", new byte[] { 1, 2 });
            VeltoEngine.Diagnostics.PlayerConnection.SendFile(null, null);
            return "sent";
        }
    }
}

namespace VeltoBindingTests
{
    // The loops of the log, caps and operation benchmarks and of their reference.
    public static class ApplicationBenchmarkLoops
    {
        public static int DebugLogLoop(string text, int count)
        {
            for (int i = 0; i < count; ++i)
                Debug.Log(text);
            return count;
        }

        public static int CapsGetterLoop(int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum += SystemInfo.maxTextureSize;
            return sum;
        }

        public static int IsDoneLoop(AsyncOperation operation, int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum += operation.isDone ? 1 : 0;
            return sum;
        }

        public static int BareConstantLoop(int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum += BenchmarkNative.BareConstant();
            return sum;
        }
    }
}
