// Test scripts of the native input system's internal calls.
using System;
using VeltoEngineInternal.Input;

namespace VeltoBindingTests
{
    public static class NativeInputSystemCases
    {
        public static string ZeroEventTime()
        {
            return Report.Text(NativeInputSystem.zeroEventTime);
        }

        // The calls that do nothing, then the configuration of a few devices and controls:
        // "<device 0> <device 7> <device -1> <control 0 0> <control 3 9>".
        public static string NoDevices()
        {
            NativeInputSystem.SendInput(IntPtr.Zero);
            NativeInputSystem.SetPollingFrequencyInternal(60.0f);
            return Report.Text(NativeInputSystem.GetDeviceConfiguration(0)) + " " +
                   Report.Text(NativeInputSystem.GetDeviceConfiguration(7)) + " " +
                   Report.Text(NativeInputSystem.GetDeviceConfiguration(-1)) + " " +
                   Report.Text(NativeInputSystem.GetControlConfiguration(0, 0)) + " " +
                   Report.Text(NativeInputSystem.GetControlConfiguration(3, 9));
        }
    }
}
