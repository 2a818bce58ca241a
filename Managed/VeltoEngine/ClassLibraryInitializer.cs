namespace VeltoEngine
{
    // Run by the script manager whenever it loads an engine slot.
    public static class ClassLibraryInitializer
    {
        public static int initCount;

        public static void Init()
        {
            ++initCount;
        }

        public static int InitCount()
        {
            return initCount;
        }
    }
}
