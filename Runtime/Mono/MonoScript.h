#pragma once

// The script asset: names one managed script class by class name, namespace and assembly name, and
// carries the class's execution order. After loading it finds its class among the loaded assemblies and
// holds one counted reference to the class's shared record, through which the bridge reaches the class,
// its kind and its message methods. Scripts for classes with no asset are made at run time from the class.

#include "Runtime/Core/Text/EngineString.h"
#include "Runtime/Core/Text/Hash128.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Serialization/TextAsset.h"

#include <cstdint>

// The meta flag the script's stored fields carry.
constexpr uint32_t kScriptAssetFieldMeta = 0x10;

class MonoScript : public TextAsset
{
public:
    static constexpr int32_t kPersistentTypeID = 115;
    static constexpr int32_t kVersion = 4;

    MonoScript(MemoryLabel label, CreationMode mode);
    // The cache reference is released by CleanupBeforeDelete, not here.
    ~MonoScript() override = default;

    static TypeRecord s_Type;
    const TypeRecord* GetType() const override { return &s_Type; }
    void CleanupBeforeDelete() override { ReleaseScriptCache(); }
    // Takes the cache again unless the mode has the bit of value 2.
    void AwakeAfterLoad(int32_t mode) override;
    // May run on a loading thread: attaches it to the runtime for the lookups.
    void AwakeOnLoadingThread() override;
    bool ClassFlagQuery() const override { return true; }

    MonoClass* GetManagedClass() const { return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr; }
    int32_t GetScriptType() const
    {
        return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : int32_t(kScriptTypeNotInitialized);
    }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    void ReleaseScriptCache();
    // Finds the class, drops the held record and takes (and holds) the class's record; a class that is
    // not loaded gives the record of the missing kind.
    void RebuildScriptCache();
    // The names of the class; the asset's text, hash and editor flag are cleared; enters m_Scripts.
    void InitFromClass(MonoClass* klass);

    const EngineString& GetScriptClassName() const { return m_ClassName; }
    const EngineString& GetNameSpace() const { return m_Namespace; }
    const EngineString& GetAssemblyName() const { return m_AssemblyName; }
    // "Namespace.Class", or the class name alone in the global namespace.
    EngineString GetScriptFullClassName() const;
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    void SetNames(const EngineString& className, const EngineString& nameSpace, const EngineString& assemblyName);

    // The names of stored data of version 1 or older: the two special assembly names, else the
    // assembly's file name built from the stored name.
    void ConvertOldAssemblyName();

    // The name, then the execution order, the hash and the three names; the asset text is not stored.
    template <class TransferFunction>
    void Serialize(TransferFunction& transfer);
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    static void RegisterClass();

private:
    int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache = nullptr;
    EngineString m_ClassName{kLabelString};
    EngineString m_Namespace{kLabelString};
    EngineString m_AssemblyName{kLabelString};
    bool m_IsEditorScript = false;
};

// The class name with its enclosing classes, outermost first, each followed by '/'.
EngineString GetNestedClassName(MonoClass* klass);
// The file name of the class's assembly: the script manager's entry for its image, else the image name
// with ".dll" added when it has no such extension.
EngineString ScriptAssemblyNameOfClass(MonoClass* klass);
// A run-time script (negative id) for the class, its record built.
MonoScript* CreateMonoScriptForClass(MonoClass* klass);

// Installs the asset's registration with the core classes.
void SetupMonoScriptClass();
