namespace VeltoEngine
{
    public partial class Component : Object
    {
    }

    // A component with an enabled switch.
    public partial class Behaviour : Component
    {
    }
}
