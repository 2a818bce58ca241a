namespace VeltoEngine
{
    // The clocks and counters of the time manager; every member is a static property over an internal
    // call.
    public sealed partial class Time
    {
    }
}
