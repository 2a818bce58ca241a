using VeltoEngine;

// The sample game's one script: it logs each message the player sends it and quits in its fifth Update.
public class SampleBehaviour : MonoBehaviour
{
    int m_Updates;

    void Awake()
    {
        Debug.Log("Awake " + gameObject.name);
    }

    void Start()
    {
        Debug.Log("Start");
    }

    void OnApplicationPause(bool paused)
    {
        Debug.Log("OnApplicationPause " + paused);
    }

    void OnApplicationFocus(bool focused)
    {
        Debug.Log("OnApplicationFocus " + focused);
    }

    void Update()
    {
        ++m_Updates;
        Debug.Log("Update " + m_Updates);
        if (m_Updates == 5)
            Application.Quit();
    }

    void OnApplicationQuit()
    {
        Debug.Log("OnApplicationQuit");
    }
}
