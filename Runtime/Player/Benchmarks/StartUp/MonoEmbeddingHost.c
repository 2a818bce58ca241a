/* The start-up reference of the player's benchmarks: the smallest program that embeds the game's managed
 * runtime as the player does (the runtime library loaded by name from the data folder, its folders and
 * configuration, the root domain), loads the same two assemblies, gives the two engine calls of the sample
 * script's Update (its log and Application.Quit) native bodies and runs its first Update, which prints
 * "Update 1".
 *
 *   velto-mono-embedding-host <data folder>
 *
 * Exit status 0 when the Update ran, 1 when something was missing. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef void* (*InitVersionFunction)(const char*, const char*);
typedef void (*SetDirsFunction)(const char*, const char*);
typedef void (*SetPathFunction)(const char*);
typedef void (*ConfigParseFunction)(const char*);
typedef void (*AddInternalCallFunction)(const char*, const void*);
typedef void* (*AssemblyOpenFunction)(void*, const char*);
typedef void* (*GetImageFunction)(void*);
typedef void* (*ClassFromNameFunction)(void*, const char*, const char*);
typedef void* (*MethodFromNameFunction)(void*, const char*, int);
typedef void* (*ObjectNewFunction)(void*, void*);
typedef void* (*RuntimeInvokeFunction)(void*, void*, void**, void**);
typedef char* (*StringToUtf8Function)(void*);
typedef void (*FreeFunction)(void*);

static StringToUtf8Function s_StringToUtf8;
static FreeFunction s_Free;

/* DebugLogHandler.Internal_Log (level, message, context). */
static void HostLog(int level, void* message, void* context)
{
    (void)level;
    (void)context;
    char* text = s_StringToUtf8(message);
    puts(text);
    fflush(stdout);
    s_Free(text);
}

/* Application.Quit, which the Update calls in its fifth frame. */
static void HostQuit(void) {}

static void* Symbol(void* library, const char* name)
{
    void* symbol = dlsym(library, name);
    if (symbol == NULL)
        fprintf(stderr, "velto-mono-embedding-host: the runtime lacks %s\n", name);
    return symbol;
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: velto-mono-embedding-host <data folder>\n");
        return 1;
    }
    const char* data = argv[1];
    char path[4096], managed[4096], config[4096];
    snprintf(path, sizeof path, "%s/MonoBleedingEdge/x86/libmonobdwgc-2.0.so", data);
    snprintf(managed, sizeof managed, "%s/Managed", data);
    snprintf(config, sizeof config, "%s/MonoBleedingEdge/etc", data);
    void* runtime = dlopen(path, RTLD_NOW);
    if (runtime == NULL)
    {
        fprintf(stderr, "velto-mono-embedding-host: %s\n", dlerror());
        return 1;
    }

    SetDirsFunction setDirs = (SetDirsFunction)Symbol(runtime, "mono_set_dirs");
    SetPathFunction setAssembliesPath = (SetPathFunction)Symbol(runtime, "mono_set_assemblies_path");
    ConfigParseFunction configParse = (ConfigParseFunction)Symbol(runtime, "mono_config_parse");
    InitVersionFunction initVersion = (InitVersionFunction)Symbol(runtime, "mono_jit_init_version");
    AddInternalCallFunction addInternalCall = (AddInternalCallFunction)Symbol(runtime, "mono_add_internal_call");
    AssemblyOpenFunction assemblyOpen = (AssemblyOpenFunction)Symbol(runtime, "mono_domain_assembly_open");
    GetImageFunction getImage = (GetImageFunction)Symbol(runtime, "mono_assembly_get_image");
    ClassFromNameFunction classFromName = (ClassFromNameFunction)Symbol(runtime, "mono_class_from_name");
    MethodFromNameFunction methodFromName = (MethodFromNameFunction)Symbol(runtime, "mono_class_get_method_from_name");
    ObjectNewFunction objectNew = (ObjectNewFunction)Symbol(runtime, "mono_object_new");
    RuntimeInvokeFunction invoke = (RuntimeInvokeFunction)Symbol(runtime, "mono_runtime_invoke");
    s_StringToUtf8 = (StringToUtf8Function)Symbol(runtime, "mono_string_to_utf8");
    s_Free = (FreeFunction)Symbol(runtime, "mono_free");
    if (!setDirs || !setAssembliesPath || !configParse || !initVersion || !addInternalCall || !assemblyOpen ||
        !getImage || !classFromName || !methodFromName || !objectNew || !invoke || !s_StringToUtf8 || !s_Free)
        return 1;

    setDirs(managed, config);
    setAssembliesPath(managed);
    configParse(NULL);
    void* domain = initVersion("Velto Root Domain", "v4.0.30319");
    if (domain == NULL)
        return 1;
    addInternalCall("VeltoEngine.DebugLogHandler::Internal_Log", (const void*)&HostLog);
    addInternalCall("VeltoEngine.Application::Quit", (const void*)&HostQuit);

    void* game = NULL;
    const char* const assemblies[] = {"VeltoEngine.dll", "Assembly-Game.dll"};
    for (int i = 0; i < 2; ++i)
    {
        snprintf(path, sizeof path, "%s/%s", managed, assemblies[i]);
        game = assemblyOpen(domain, path);
        if (game == NULL)
        {
            fprintf(stderr, "velto-mono-embedding-host: cannot load %s\n", path);
            return 1;
        }
    }
    void* behaviourClass = classFromName(getImage(game), "", "SampleBehaviour");
    void* update = behaviourClass != NULL ? methodFromName(behaviourClass, "Update", 0) : NULL;
    if (update == NULL)
    {
        fprintf(stderr, "velto-mono-embedding-host: no SampleBehaviour.Update\n");
        return 1;
    }
    void* behaviour = objectNew(domain, behaviourClass);
    void* exception = NULL;
    invoke(update, behaviour, NULL, &exception);
    fflush(stdout);
    /* The measurement ends at the Update's line; the runtime's clean-up is not part of it. */
    _exit(exception == NULL ? 0 : 1);
}
