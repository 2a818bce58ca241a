#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"

#include "Runtime/Mono/ScriptableObjectCreation.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Files/FilesSetup.h"
#include "Runtime/Files/PlayerFolderSources.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoRuntime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
int32_t NativeAdd(int32_t a, int32_t b)
{
    return a + b;
}

void NativeCrash()
{
    TriggerSegmentationFault();
}

// The engine assembly's MonoBehaviour constructor is an internal call that does nothing; the core
// bindings register it in the player, and every script constructed here runs it.
void NativeBehaviourConstructor(MonoObject*) {}

class TestInternalCalls : public IInternalCallRegistrar
{
public:
    void RegisterAllInternalCalls() override
    {
        g_MonoFunctions.mono_add_internal_call("VeltoTests.NativeCalls::Add",
                                               reinterpret_cast<const void*>(&NativeAdd));
        g_MonoFunctions.mono_add_internal_call("VeltoTests.NativeCalls::Crash",
                                               reinterpret_cast<const void*>(&NativeCrash));
        g_MonoFunctions.mono_add_internal_call("VeltoEngine.MonoBehaviour::.ctor",
                                               reinterpret_cast<const void*>(&NativeBehaviourConstructor));
        // The scriptable object's constructor asks for its native side, as the core bindings answer it.
        g_MonoFunctions.mono_add_internal_call(
            "VeltoEngine.ScriptableObject::Internal_CreateScriptableObject",
            reinterpret_cast<const void*>(&CreateScriptableObjectForManagedInstance));
    }
};

TestInternalCalls g_TestInternalCalls;

EngineString TestDataFolderSource()
{
    return EngineString(MonoTestDataFolder().c_str());
}

MonoImage* g_ScriptsImage = nullptr;
} // namespace

std::string MonoTestDataFolder()
{
#ifdef VELTO_MONO_TEST_DATA_OVERRIDE
    return VELTO_MONO_TEST_DATA_OVERRIDE;
#else
    return VELTO_MONO_TEST_DATA;
#endif
}

std::string MonoStubPath(const char* stubName)
{
    return std::string(VELTO_MONO_STUB_DIR) + "/" + stubName + ".so";
}

std::string TestRuntimeLibraryPath(int32_t version)
{
    return MonoTestDataFolder() +
           (version == kScriptingRuntimeLatest ? "/MonoBleedingEdge/x86/libmonobdwgc-2.0.so" : "/Mono/x86/libmono.so");
}

std::string TestConfigFolder(int32_t version)
{
    return MonoTestDataFolder() + (version == kScriptingRuntimeLatest ? "/MonoBleedingEdge/etc" : "/Mono/etc");
}

bool StartTestRuntime(int32_t version)
{
    if (RunningUnderEmulation())
        setenv("MONO_DEBUG", VELTO_MONO_DEBUG, 0);
    SetScriptingRuntimeVersion(version);
    SetDataFolderSource(&TestDataFolderSource);
    CreateVirtualFileSystem();
    InterfaceSlot<IInternalCallRegistrar>::Set(&g_TestInternalCalls);
    MonoPathList folders;
    folders.emplace_back((MonoTestDataFolder() + "/Managed").c_str());
    static const char* const kArguments[] = {"VeltoMonoTests", nullptr};
    return InitializeMono(folders, EngineString(TestConfigFolder(version).c_str()),
                          EngineString(TestRuntimeLibraryPath(version).c_str()), 1, kArguments, nullptr);
}

MonoImage* TestScriptsImage()
{
    if (g_ScriptsImage == nullptr)
    {
        std::string path = MonoTestDataFolder() + "/Managed/VeltoMonoTestScripts.dll";
        MonoAssembly* assembly =
            g_MonoFunctions.mono_domain_assembly_open(g_MonoFunctions.mono_domain_get(), path.c_str());
        g_ScriptsImage = assembly != nullptr ? g_MonoFunctions.mono_assembly_get_image(assembly) : nullptr;
    }
    return g_ScriptsImage;
}

MonoClass* TestScriptClass(const char* name)
{
    MonoImage* image = TestScriptsImage();
    return image != nullptr ? g_MonoFunctions.mono_class_from_name(image, "VeltoTests", name) : nullptr;
}

MonoMethod* TestScriptMethod(const char* className, const char* methodName, int32_t parameterCount)
{
    MonoClass* klass = TestScriptClass(className);
    return klass != nullptr ? g_MonoFunctions.mono_class_get_method_from_name(klass, methodName, parameterCount)
                            : nullptr;
}

MonoObject* InvokeTestScriptMethod(const char* className, const char* methodName, void** arguments,
                                   int32_t parameterCount, MonoObject** exception)
{
    MonoMethod* method = TestScriptMethod(className, methodName, parameterCount);
    if (method == nullptr)
    {
        std::fprintf(stderr, "test script method %s.%s not found\n", className, methodName);
        return nullptr;
    }
    return g_MonoFunctions.mono_runtime_invoke(method, nullptr, arguments, exception);
}

namespace
{
int* volatile g_NullTarget = nullptr;
} // namespace

// A real fault, not the undefined-behaviour check of the sanitizer build.
__attribute__((no_sanitize("undefined"), noinline)) void TriggerSegmentationFault()
{
    *g_NullTarget = 1;
}

bool RunningUnderEmulation()
{
    // The environment can override what the build found.
    const char* value = std::getenv("VELTO_EMULATED");
    if (value != nullptr && value[0] != '\0')
        return std::strcmp(value, "1") == 0;
    return VELTO_EMULATED == 1;
}

void RedirectStandardOutputToStandardError()
{
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

namespace
{
std::string* g_CapturedConsole = nullptr;

bool CaptureConsole(LogKind kind, const char* format, va_list args)
{
    // Reports have their own capture (CoreLogCapture); only plain console text is kept here.
    if (kind != LogKind::Console)
        return false;
    char buffer[8192];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (g_CapturedConsole != nullptr)
        *g_CapturedConsole += buffer;
    return false;
}
} // namespace

ConsoleCapture::ConsoleCapture()
{
    g_CapturedConsole = new std::string();
    SetConsoleHook(&CaptureConsole);
}

ConsoleCapture::~ConsoleCapture()
{
    SetConsoleHook(nullptr);
    delete g_CapturedConsole;
    g_CapturedConsole = nullptr;
}

std::string ConsoleCapture::Text() const
{
    return *g_CapturedConsole;
}
