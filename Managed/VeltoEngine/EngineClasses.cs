namespace VeltoEngine
{
    // Managed counterparts of engine classes that the class tables pair by name.

    public class Mesh : Object {}

    public class Material : Object {}

    public class MeshFilter : Component {}

    public class Renderer : Component {}

    public class MeshRenderer : Renderer {}

    // Message parameter types that are no engine objects.
    public class Collision {}

    public class Collision2D {}
}

namespace VeltoEngine.Video
{
    public class VideoPlayer : Behaviour {}
}
