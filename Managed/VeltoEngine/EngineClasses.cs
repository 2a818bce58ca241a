namespace VeltoEngine
{
    // Managed counterparts of engine classes that the class tables pair by name.
    public class Transform : Component {}

    // Message parameter types that are no engine objects.
    public class Collision {}

    public class Collision2D {}
}

namespace VeltoEngine.Video
{
    public class VideoPlayer : Behaviour {}
}
