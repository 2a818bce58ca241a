// The second script assembly: lookups across script images in assembly order.
namespace VeltoTests
{
    // Also in the first script assembly, without this method: the first assembly's class is taken.
    public class NativeCalls
    {
        public static int SecondCopy() { return 2; }
    }

    public class OnlyInSecond
    {
        public static int Answer() { return 42; }
    }
}

namespace VeltoEditorInternal
{
    // Only in the last of the engine namespaces.
    public class InternalOnlyTool
    {
        public static int Run() { return 3; }
    }
}
