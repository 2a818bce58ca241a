#pragma once

// The script manager: the global manager (slot 5) that knows the game's managed assemblies, loads them
// into the runtime's root domain and answers which managed class an assembly, namespace and name
// denote. It also keeps the core-library record, and starts the runtime itself (InitializeRuntime).
// Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/LabelledStlAllocator.h"
#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Mono/CorlibClasses.h"
#include "Runtime/Mono/MonoManagerBase.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Objects/GameObjects/GlobalGameManager.h"
#include "Runtime/Objects/PPtr.h"

#include <vector>

// A set of assembly indices: bit i of word i/32 stands for assembly i.
struct AssemblyMask
{
    explicit AssemblyMask(uint32_t bitCount = 0, MemoryLabel label = kLabelDefault);
    bool Test(uint32_t bit) const { return bit < bitCount && (words[bit / 32] & (1u << (bit % 32))) != 0; }
    void Set(uint32_t bit, bool value = true);

    dynamic_array<uint32_t> words;
    uint32_t bitCount;
};

// Stands for the script asset class in the stored references.
struct MonoScriptReference
{
    struct Name
    {
        const char* name;
    };
    static constexpr Name s_Type{"MonoScript"};
};

class MonoManager : public MonoManagerBase
{
public:
    static constexpr int32_t kPersistentTypeID = 116;
    static constexpr int32_t kVersion = 3;
    enum AssemblyKind : int32_t
    {
        kEngineAssembly = 0,
        kGameScriptAssembly = 1,
        kOtherAssembly = 2,
    };

    using AssemblyNameList = std::vector<EngineString, LabelledStlAllocator<EngineString, kLabelMono>>;
    using ScriptList =
        std::vector<PPtr<MonoScriptReference>, LabelledStlAllocator<PPtr<MonoScriptReference>, kLabelScriptManager>>;

    MonoManager(MemoryLabel label, CreationMode mode);
    ~MonoManager() override;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    // Reading the global settings loads the script assemblies (ReloadAllAssemblies), whatever the mode.
    void AwakeAfterLoad(int32_t) override { ReloadAllAssemblies(); }

    // What the two stages of a load share: the behaviours found first and the start time.
    struct ReloadRecord
    {
        dynamic_array<InstanceID> behaviours{kLabelMono};
        int64_t startNanoseconds = 0;
    };
    enum ReloadResult : int32_t
    {
        kReloadSucceeded = 0,
        kReloadGameAssemblyFailed = 1,
        kReloadEngineAssemblyFailed = 2,
    };
    // Both stages; the second only when the engine assembly loaded.
    int32_t ReloadAllAssemblies();
    // Takes down the managed state of objects and images, then loads the engine assembly alone.
    int32_t ReloadAssembly(ReloadRecord& record);
    // Loads the game's assemblies, rebuilds the managed tables and reports the time; true on a failure.
    bool FinishReloadAssembly(ReloadRecord& record, const AssemblyMask& mask);

    // Hands the runtime its folders and options, installs the crash handlers, creates the root domain
    // "Velto Root Domain" and registers the internal calls. At least one assembly folder. True when
    // the root domain exists; on failure the initialised flag is clear again.
    static bool InitializeRuntime(const MonoPathList& assemblyFolders, const EngineString& configFolder, int argc,
                                  const char* const* argv);

    // Loads the assemblies whose bits are set; true when any of them failed.
    bool LoadAssemblies(const AssemblyMask& mask);
    AssemblyMask GetAvailableAssemblies() const;
    MonoClass* FindClassInAssembly(const EngineString& className, const EngineString& nameSpace,
                                   const EngineString& assemblyName) const;
    MonoClass* GetEngineClass(const char* className, const char* nameSpace, bool quiet) const;
    MonoClass* GetEngineClassByName(const char* className, bool quiet) const
    {
        return GetEngineClass(className, "VeltoEngine", quiet);
    }
    dynamic_array<MonoClass*> FindClassesByNameIgnoreCase(const char* className) const;
    int32_t GetAssemblyIndexFromName(const EngineString& assemblyName) const;
    EngineString GetAssemblyPath(int32_t index) const;
    EngineString GetAssemblyName(int32_t index) const;
    EngineString GetAssemblyNameForImage(MonoImage* image) const;
    int32_t GetAssemblyType(int32_t index) const;
    bool IsScriptAssemblyPath(const EngineString& path) const;
    void ClearClassCaches();
    // Runs once the engine assembly's classes are available: the domain callbacks and the core-library
    // record, then the project folder handed to the engine assembly.
    virtual void AfterDomainLoaded();

    CorlibClasses& GetCorlibClasses() { return m_CorlibClasses; }
    const CorlibListLayout& GetCorlibListLayout() const { return m_ListLayout; }
    void SetCorlibListLayout(const CorlibListLayout& layout) { m_ListLayout = layout; }
    const dynamic_array<MonoImage*>& GetImages() const { return m_Images; }
    AssemblyNameList& GetAssemblyNames() { return m_AssemblyNames; }
    dynamic_array<int32_t>& GetAssemblyTypes() { return m_AssemblyTypes; }
    ScriptList& GetScripts() { return m_Scripts; }

    // m_Scripts, m_AssemblyNames, m_AssemblyTypes; data of version 2 or lower gets its kinds from the names.
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS
    // The kinds version 2 did not store: the engine slots and "Velto" names 0, "Assembly-" names 1, else 2.
    void RebuildAssemblyTypesFromNames();

    static void RegisterClass();

private:
    ScriptList m_Scripts;
    CorlibClasses m_CorlibClasses;
    CorlibListLayout m_ListLayout;
    dynamic_array<MonoImage*> m_Images{kLabelMono};
    AssemblyNameList m_AssemblyNames;
    dynamic_array<int32_t> m_AssemblyTypes{kLabelDynamicArray};
};

// The runtime's question whether an assembly file belongs to the platform: its folder is one of the
// runtime's assembly folders (compared by device and inode).
mono_bool IsPlatformAssemblyPath(const char* path);

// Slot 5 of the manager table; null before the global settings are loaded.
MonoManager* GetMonoManager();

// The Mono library's set-up: installs MonoManager into its core class row.
void SetupMonoLibrary();

// "None" for 0; else the names of the set trace categories in bit order, joined with ", ".
EngineString TraceMaskToText(int32_t mask);
// The debug-symbol file of an assembly: ".dll" becomes ".pdb", else ".pdb" is appended.
EngineString GetAssemblyPdbPath(const EngineString& path);
