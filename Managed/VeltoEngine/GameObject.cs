using VeltoEngine.SceneManagement;

namespace VeltoEngine
{
    public sealed partial class GameObject : Object
    {
        public Scene scene
        {
            get
            {
                Scene value;
                INTERNAL_get_scene(out value);
                return value;
            }
        }
    }
}
