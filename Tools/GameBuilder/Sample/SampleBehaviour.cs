using VeltoEngine;

// The sample game's one script: it reports each message the player sends it and quits in its fifth
// Update.
public class SampleBehaviour : MonoBehaviour
{
    int m_Updates;

    void Awake()
    {
        Report("Awake " + gameObject.name);
    }

    void Start()
    {
        Report("Start");
    }

    void OnApplicationPause(bool paused)
    {
        Report("OnApplicationPause " + paused);
    }

    void OnApplicationFocus(bool focused)
    {
        Report("OnApplicationFocus " + focused);
    }

    void Update()
    {
        ++m_Updates;
        Report("Update " + m_Updates);
        if (m_Updates == 5)
            Quit();
    }

    void OnApplicationQuit()
    {
        Report("OnApplicationQuit");
    }

    static void Report(string text)
    {
        // Debug.Log(text) once the engine assembly declares Debug.
    }

    static void Quit()
    {
        // Application.Quit() once the engine assembly declares Application.
    }
}
