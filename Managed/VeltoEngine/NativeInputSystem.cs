namespace VeltoEngineInternal.Input
{
    // The low-level entry point of an optional script-side input system; every member is a static
    // internal call. This platform offers it no devices.
    public sealed partial class NativeInputSystem
    {
    }
}
