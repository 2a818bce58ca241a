#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Core/Registries/EngineCallbacks.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialization/Transfer/ScriptNameHooks.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Text/CommonStringTable.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Text/StringUtility.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Mono/CachedManagedClasses.h"
#include "Runtime/Mono/IScriptFieldTransfer.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/GameObjects/TransferVector.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

#include <chrono>
#include <cstring>
#include <sys/stat.h>

#define g_Mono g_MonoFunctions

TypeRecord MonoManager::s_Type;

AssemblyMask::AssemblyMask(uint32_t count, MemoryLabel label) : words(label), bitCount(count)
{
    words.resize((count + 31) / 32, 0u);
}

void AssemblyMask::Set(uint32_t bit, bool value)
{
    if (bit >= bitCount)
        return;
    if (value)
        words[bit / 32] |= 1u << (bit % 32);
    else
        words[bit / 32] &= ~(1u << (bit % 32));
}

MonoManager::MonoManager(MemoryLabel label, CreationMode mode) : MonoManagerBase(label, mode)
{
    ClearClassCaches();
    SetManagerInTable(kMonoManagerSlot, this);
}

MonoManager::~MonoManager()
{
    // Images and assemblies stay with the runtime until it shuts down.
    if (GetManagerFromTable(kMonoManagerSlot) == this)
        SetManagerInTable(kMonoManagerSlot, nullptr);
    if (GetManagedEngineImage() != nullptr && !m_Images.empty() && m_Images[0] == GetManagedEngineImage())
        SetManagedEngineImage(nullptr);
}

MonoManager* GetMonoManager()
{
    return GetManagerInSlot<MonoManager>(kMonoManagerSlot);
}

void MonoManager::ClearClassCaches()
{
    ClearClassesByTypeIndex();
    std::memset(&m_CorlibClasses, 0, sizeof(m_CorlibClasses));
}

namespace
{
EngineString ForwardSlashes(EngineString path)
{
    ConvertBackslashesToSlashes(path);
    return path;
}

// The assembly from the file's bytes, or null after its console line.
MonoAssembly* LoadAssemblyFile(const EngineString& relativePath, const EngineString& fullPath)
{
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    if (!ReadWholeFileToArray(bytes, fullPath))
        return nullptr;
    int32_t status = 0;
    MonoImage* image = g_Mono.mono_image_open_from_data_with_name(reinterpret_cast<char*>(bytes.data()), bytes.size(),
                                                                  1, &status, 0, fullPath.c_str());
    if (image == nullptr || status != 0)
    {
        PrintToConsole("Failed loading assembly %s\n", relativePath.c_str());
        return nullptr;
    }
    PrintToConsole("Loading %s into Velto Child Domain\n", fullPath.c_str());
    MonoAssembly* assembly = g_Mono.mono_assembly_load_from_full(image, fullPath.c_str(), &status, 0);
    // The assembly holds its own reference to the image.
    g_Mono.mono_image_close(image);
    if (assembly == nullptr || status != 0)
    {
        PrintToConsole("Failed loading assembly '%s'\n", relativePath.c_str());
        return nullptr;
    }
    return assembly;
}

} // namespace

bool MonoManager::LoadAssemblies(const AssemblyMask& mask)
{
    bool anyFailed = false;
    bool loadedEngineSlot = false;
    if (m_AssemblyNames.empty() || mask.bitCount == 0)
        return false;
    for (uint32_t i = 0; i < m_AssemblyNames.size() && i < mask.bitCount; ++i)
    {
        if (!mask.Test(i))
        {
            if (i < m_Images.size())
                m_Images[i] = nullptr;
            continue;
        }
        while (m_Images.size() < i + 1)
            m_Images.push_back(nullptr);
        if (i < 2)
        {
            if (m_Images[i] != nullptr)
                continue;
            loadedEngineSlot = true;
        }
        const EngineString relativePath = AppendPathName(EngineString("Managed"), m_AssemblyNames[i]);
        m_Images[i] = nullptr;
        const EngineString fullPath = GetAbsolutePath(relativePath);
        MonoAssembly* assembly = LoadAssemblyFile(relativePath, fullPath);
        m_Images[i] = assembly != nullptr ? g_Mono.mono_assembly_get_image(assembly) : nullptr;
        if (m_Images[i] == nullptr)
        {
            EngineString message = FormatString("Loading script assembly \"%s\" failed!", relativePath.c_str());
            LogMessage(message.c_str(), 0, __FILE__, __LINE__, LogMode(0x44), GetInstanceID());
            anyFailed = true;
        }
        if (i == 0)
            SetManagedEngineImage(m_Images[0]);
    }
    if (loadedEngineSlot)
    {
        // Without the engine assembly there is no initialiser to call.
        const CachedManagedClasses* cached = GetCachedManagedClasses();
        if (cached != nullptr && !cached->classLibraryInitializer_Init.IsNull())
        {
            MonoObject* exception = nullptr;
            ManagedMethodCall(cached->classLibraryInitializer_Init).Invoke(&exception);
        }
    }
    return anyFailed;
}

namespace
{
int64_t SteadyNanoseconds()
{
    // A stepped wall clock would misreport the duration.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

int32_t MonoManager::ReloadAllAssemblies()
{
    ReloadRecord record;
    if (ReloadAssembly(record) == kReloadEngineAssemblyFailed)
        return kReloadEngineAssemblyFailed;
    const AssemblyMask mask = GetAvailableAssemblies();
    return FinishReloadAssembly(record, mask) ? kReloadGameAssemblyFailed : kReloadSucceeded;
}

int32_t MonoManager::ReloadAssembly(ReloadRecord& record)
{
    PrintToConsole("Begin MonoManager ReloadAssembly\n");
    GetPreloadManager().WaitForAllOperations();
    record.startNanoseconds = SteadyNanoseconds();
    RemoveLogEntriesByIdentifier(GetInstanceID());
    if (!m_Images.empty())
        LogMessage("Reload Assembly may not be called multiple times in the player", 0, __FILE__, __LINE__,
                   kLogModeError, GetInstanceID());

    record.behaviours.clear();
    Object::FindInstanceIDsOfType(MonoBehaviour::s_Type, record.behaviours, false);
    for (InstanceID id : record.behaviours)
    {
        if (auto* behaviour = dynamic_cast<MonoBehaviour*>(IdToObject(id, true)))
            behaviour->ReleaseManagedInstance();
    }
    dynamic_array<Object*> objects(kLabelTempAlloc);
    Object::FindObjectsOfType(Object::s_Type, objects, false);
    for (Object* object : objects)
    {
        const ManagedObjectHandle& handle = object->GetManagedHandle();
        const bool hasManaged = handle.cachedObject != nullptr || (!handle.IsEmpty() && handle.GetTarget() != nullptr);
        if (hasManaged)
            object->AttachManagedObject(nullptr);
    }

    for (uint32_t i = 2; i < m_Images.size(); ++i)
        m_Images[i] = nullptr;
    for (uint32_t i = 0; i < 2 && i < m_Images.size(); ++i)
        m_Images[i] = nullptr;
    RunManagedDomainUnloadCallbacks(m_CorlibClasses);

    g_Mono.mono_security_set_core_clr_platform_callback(&IsPlatformAssemblyPath);
    g_Mono.mono_security_set_mode(0);
    g_Mono.mono_verifier_set_mode(0);
    g_Mono.mono_velto_socket_security_enabled_set(0);

    AssemblyMask engineOnly(2, kLabelDefault);
    engineOnly.Set(0);
    const bool failed = LoadAssemblies(engineOnly);
    // A managed collection: the native entry aborts on this runtime.
    ::mono_gc_collect(::mono_gc_max_generation());
    if (failed)
    {
        for (uint32_t i = 0; i < 2 && i < m_Images.size(); ++i)
            m_Images[i] = nullptr;
        SetManagedEngineImage(nullptr);
        ClearClassCaches();
        return kReloadEngineAssemblyFailed;
    }
    return kReloadSucceeded;
}

bool MonoManager::FinishReloadAssembly(ReloadRecord& record, const AssemblyMask& mask)
{
    const AssemblyMask requested = mask;
    const bool failed = LoadAssemblies(requested);
    AfterDomainLoaded();
    RebuildEngineTypeClassTables();
    InitializeManagedSynchronizationContext();
    // The built-in type tables hold class handles of the domain: made anew for every load.
    if (IScriptFieldTransfer* transfer = GetScriptFieldTransfer())
    {
        transfer->ClearManagedSerializationCache();
        transfer->RebuildBuiltinSerializationTypes();
    }
    GetEngineCallbacks().scriptAssembliesLoaded.Invoke();

    dynamic_array<InstanceID> survivors(kLabelDynamicArray);
    Object::FindInstanceIDsOfType(MonoBehaviour::s_Type, survivors, false);
    Object::FindInstanceIDsOfType(MonoScript::s_Type, survivors, false);
    if (!survivors.empty())
        LogMessage("Instances of MonoBehaviour or MonoScript found during assembly reload.", 0, __FILE__, __LINE__,
                   kLogModeError, GetInstanceID());
    GetEngineCallbacks().scriptReloadFinished.Invoke();
    PrintToConsole("- Completed reload, in %6.3f seconds\n",
                   double(SteadyNanoseconds() - record.startNanoseconds) * 0.000000001);
    return failed;
}

mono_bool IsPlatformAssemblyPath(const char* path)
{
    EngineString copy(path != nullptr ? path : "");
    ConvertBackslashesToSlashes(copy);
    const EngineString folder = PathParent(copy);
    bool platform = false;
    struct stat assemblyFolder;
    if (stat(folder.c_str(), &assemblyFolder) == 0)
    {
        if (const MonoPathList* folders = GetMonoAssemblyDirectories())
        {
            for (const EngineString& candidate : *folders)
            {
                struct stat info;
                if (stat(candidate.c_str(), &info) != 0)
                    continue;
                if (info.st_dev == assemblyFolder.st_dev && info.st_ino == assemblyFolder.st_ino)
                {
                    platform = true;
                    break;
                }
            }
        }
    }
    PrintToConsole(platform ? "Platform assembly: %s (this message is harmless)\n"
                            : "Non platform assembly: %s (this message is harmless)\n",
                   path != nullptr ? path : "");
    return platform ? 1 : 0;
}

AssemblyMask MonoManager::GetAvailableAssemblies() const
{
    AssemblyMask mask(uint32_t(m_AssemblyNames.size()), kLabelDefault);
    if (m_AssemblyNames.empty())
        return mask;
    mask.Set(0);
    for (uint32_t i = 2; i < m_AssemblyNames.size(); ++i)
    {
        if (FileExists(AppendPathName(EngineString("Managed"), m_AssemblyNames[i])))
            mask.Set(i);
    }
    return mask;
}

MonoClass* MonoManager::FindClassInAssembly(const EngineString& className, const EngineString& nameSpace,
                                            const EngineString& assemblyName) const
{
    if (!IsMonoRuntimeInitialized())
        return nullptr;
    MonoImage* image = nullptr;
    if (std::strcmp(assemblyName.c_str(), "mscorlib.dll") == 0)
        image = g_Mono.mono_get_corlib();
    else
    {
        const int32_t index = GetAssemblyIndexFromName(assemblyName);
        if (index >= 0)
        {
            if (uint32_t(index) >= m_Images.size())
                return nullptr;
            image = m_Images[index];
        }
        else
        {
            // Assemblies the runtime loaded by itself: references of the game's assemblies.
            EngineString name = assemblyName;
            if (std::strcmp(PathExtension(name).c_str(), "dll") == 0)
                name = PathWithoutExtension(name);
            MonoAssemblyName* parsed = g_Mono.mono_assembly_name_new(name.c_str());
            if (parsed == nullptr)
                return nullptr;
            MonoAssembly* assembly = g_Mono.mono_assembly_loaded(parsed);
            g_Mono.mono_assembly_name_free(parsed);
            g_Mono.mono_velto_g_free(parsed);
            if (assembly == nullptr)
                return nullptr;
            image = g_Mono.mono_assembly_get_image(assembly);
        }
    }
    if (image == nullptr)
        return nullptr;
    return g_Mono.mono_class_from_name(image, nameSpace.c_str(), className.c_str());
}

MonoClass* MonoManager::GetEngineClass(const char* className, const char* nameSpace, bool quiet) const
{
    MonoImage* engine = m_Images.empty() ? nullptr : m_Images[0];
    MonoClass* klass = engine != nullptr ? g_Mono.mono_class_from_name(engine, nameSpace, className) : nullptr;
    if (klass == nullptr && !quiet)
    {
        EngineString message =
            FormatString("Mono Class %s couldn't be found! This might lead to random crashes later on!", className);
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
    }
    return klass;
}

dynamic_array<MonoClass*> MonoManager::FindClassesByNameIgnoreCase(const char* className) const
{
    dynamic_array<MonoClass*> classes(kLabelTempAlloc);
    for (MonoImage* image : m_Images)
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = g_Mono.mono_class_from_name_case(image, "", className))
            classes.push_back(klass);
    }
    return classes;
}

int32_t MonoManager::GetAssemblyIndexFromName(const EngineString& assemblyName) const
{
    for (uint32_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i].size() == assemblyName.size() &&
            std::memcmp(m_AssemblyNames[i].data(), assemblyName.data(), assemblyName.size()) == 0)
            return int32_t(i);
    }
    return -1;
}

EngineString MonoManager::GetAssemblyPath(int32_t index) const
{
    return AppendPathName(EngineString("Managed"), m_AssemblyNames[index]);
}

EngineString MonoManager::GetAssemblyName(int32_t index) const
{
    if (index < 0 || uint32_t(index) >= m_Images.size() || m_Images[index] == nullptr ||
        uint32_t(index) >= m_AssemblyNames.size())
        return EngineString();
    return m_AssemblyNames[index];
}

EngineString MonoManager::GetAssemblyNameForImage(MonoImage* image) const
{
    for (uint32_t i = 0; i < m_Images.size() && i < m_AssemblyNames.size(); ++i)
    {
        if (m_Images[i] == image)
            return m_AssemblyNames[i];
    }
    return EngineString();
}

int32_t MonoManager::GetAssemblyType(int32_t index) const
{
    if (index < 0 || uint32_t(index) >= m_AssemblyTypes.size())
        return kOtherAssembly;
    return m_AssemblyTypes[index];
}

bool MonoManager::IsScriptAssemblyPath(const EngineString& path) const
{
    const EngineString wanted = ForwardSlashes(GetAbsolutePath(path));
    for (uint32_t i = 2; i < m_AssemblyNames.size(); ++i)
    {
        const EngineString candidate =
            ForwardSlashes(GetAbsolutePath(AppendPathName(EngineString("Managed"), m_AssemblyNames[i])));
        if (candidate.size() == wanted.size() && std::memcmp(candidate.data(), wanted.data(), wanted.size()) == 0)
            return true;
    }
    return false;
}

void MonoManager::AfterDomainLoaded()
{
    RunManagedDomainLoadCallbacks(m_CorlibClasses);
    const CachedManagedClasses* cached = GetCachedManagedClasses();
    if (cached == nullptr || cached->stackTraceUtility_SetProjectFolder.IsNull())
        return;
    EngineString folder = VirtualFileSystem::GetCurrentDirectory();
    if (!folder.empty())
        folder = FormatString("%s/", folder.c_str());
    ManagedMethodCall call(cached->stackTraceUtility_SetProjectFolder);
    call.AddString(folder.c_str());
    MonoObject* exception = nullptr;
    call.Invoke(&exception);
}

void MonoManager::RebuildAssemblyTypesFromNames()
{
    // Storage the array only refers to is replaced by an owned copy.
    if (!m_AssemblyTypes.owns_data())
    {
        dynamic_array<int32_t> owned(m_AssemblyTypes.GetLabel());
        m_AssemblyTypes = owned;
    }
    m_AssemblyTypes.resize(uint32_t(m_AssemblyNames.size()), 0);
    for (uint32_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const EngineString& name = m_AssemblyNames[i];
        if (i < 2 || StartsWith(name, "Velto"))
            m_AssemblyTypes[i] = kEngineAssembly;
        else if (StartsWith(name, "Assembly-"))
            m_AssemblyTypes[i] = kGameScriptAssembly;
        else
            m_AssemblyTypes[i] = kOtherAssembly;
    }
}

namespace
{
const char* SetTypeName()
{
    const char* common = FindCommonString("set");
    return common != nullptr ? common : "set";
}

// The script references as a "set" of PPtr<MonoScript>; the remapper visits each one.
template <class TransferFunction, class List>
void TransferScripts(TransferFunction& transfer, List& scripts)
{
    using Element = typename List::value_type;
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginField("m_Scripts", SetTypeName(), &scripts, kTypeTreeMetaNone);
        transfer.BeginArray("Array", "Array", nullptr, kTypeTreeMetaNone);
        Element element;
        transfer.Transfer(element, "data");
        transfer.EndArray();
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        transfer.WriteArraySize(uint32_t(scripts.size()));
        for (Element& element : scripts)
            transfer.Transfer(element, "data");
    }
    else if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.BeginField("m_Scripts", SetTypeName(), nullptr, true) == kFieldNotFound)
            return;
        int32_t count = 0;
        if (transfer.BeginArray(convertingnames::kArray, convertingnames::kArray, &count))
        {
            if (transfer.AcceptStoredCount(count))
            {
                scripts.resize(uint32_t(count));
                for (uint32_t i = 0; i < uint32_t(count) && !transfer.HasFailed(); ++i)
                    transfer.Transfer(scripts[i], convertingnames::kData);
            }
            transfer.EndArray();
        }
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        uint32_t count = transfer.ReadArraySize();
        if (!transfer.AcceptCount(count, 12))
            return;
        scripts.resize(count);
        for (Element& element : scripts)
            transfer.Transfer(element, "data");
    }
    else
    {
        for (Element& element : scripts)
            transfer.Transfer(element, "data");
    }
}
} // namespace

template <class TransferFunction>
void MonoManager::Serialize(TransferFunction& transfer)
{
    GlobalGameManager::Serialize(transfer);
    transfer.SetVersion(kVersion);
    TransferScripts(transfer, m_Scripts);
    TransferVector(transfer, m_AssemblyNames, "m_AssemblyNames", 4);
    transfer.Transfer(m_AssemblyTypes, "m_AssemblyTypes");
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsOldVersion(2))
            RebuildAssemblyTypesFromNames();
    }
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(MonoManager)

void MonoManager::RegisterClass()
{
    RegisterCoreClassOf<MonoManager>("MonoManager", CoreClassFactory::Default);
}

void SetupMonoLibrary()
{
    InstallCoreClassRegistration("MonoManager", &MonoManager::s_Type, &MonoManager::RegisterClass);
    SetupMonoScriptClass();
    SetupMonoBehaviourClass();
    ScriptNameHooks hooks = GetScriptNameHooks();
    hooks.getScriptFullClassName = [](Object& script)
    {
        auto* asset = dynamic_cast<MonoScript*>(&script);
        return asset != nullptr ? asset->GetScriptFullClassName() : EngineString();
    };
    hooks.getBehaviourScript = [](Object& behaviour)
    {
        auto* script = dynamic_cast<MonoBehaviour*>(&behaviour);
        return script != nullptr ? script->GetScriptID() : 0;
    };
    SetScriptNameHooks(hooks);
}

EngineString TraceMaskToText(int32_t mask)
{
    if (mask == 0)
        return EngineString("None");
    static const char* const kNames[] = {"Asm", "Type", "Dll", "GC", "Cfg", "AOT"};
    EngineString text;
    for (int32_t bit = 0; bit < 6; ++bit)
    {
        if ((mask & (1 << bit)) == 0)
            continue;
        text = text.empty() ? EngineString(kNames[bit]) : FormatString("%s, %s", text.c_str(), kNames[bit]);
    }
    return text;
}

EngineString GetAssemblyPdbPath(const EngineString& path)
{
    if (path.size() > 3)
    {
        for (uint32_t k = 0; k + 4 <= path.size(); ++k)
        {
            if (path[k] == '.' && std::strncmp(path.c_str() + k + 1, "dll", 3) == 0)
                return FormatString("%.*s.pdb", int(k), path.c_str());
        }
    }
    // Another extension stays: the symbol file's extension is appended.
    return FormatString("%s.pdb", path.c_str());
}
