// Script classes of the script-object benchmarks.
using VeltoEngine;

namespace ScriptBenchmarks
{
    // Sixty methods, none of them a message: building its record looks every name up and finds none.
    public class SixtyMethods : MonoBehaviour
    {
        void M00() {}
        void M01() {}
        void M02() {}
        void M03() {}
        void M04() {}
        void M05() {}
        void M06() {}
        void M07() {}
        void M08() {}
        void M09() {}
        void M10() {}
        void M11() {}
        void M12() {}
        void M13() {}
        void M14() {}
        void M15() {}
        void M16() {}
        void M17() {}
        void M18() {}
        void M19() {}
        void M20() {}
        void M21() {}
        void M22() {}
        void M23() {}
        void M24() {}
        void M25() {}
        void M26() {}
        void M27() {}
        void M28() {}
        void M29() {}
        void M30() {}
        void M31() {}
        void M32() {}
        void M33() {}
        void M34() {}
        void M35() {}
        void M36() {}
        void M37() {}
        void M38() {}
        void M39() {}
        void M40() {}
        void M41() {}
        void M42() {}
        void M43() {}
        void M44() {}
        void M45() {}
        void M46() {}
        void M47() {}
        void M48() {}
        void M49() {}
        void M50() {}
        void M51() {}
        void M52() {}
        void M53() {}
        void M54() {}
        void M55() {}
        void M56() {}
        void M57() {}
        void M58() {}
        void M59() {}
    }

    public class BoundScript : MonoBehaviour
    {
        public int value = 1;
        void Update() {}
    }
}
