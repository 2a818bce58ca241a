#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptLists.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"

#include <cstring>
#include <new>

TypeRecord MonoScript::s_Type;

MonoScript::MonoScript(MemoryLabel label, CreationMode mode) : TextAsset(label, mode) {}

void MonoScript::AwakeAfterLoad(int32_t mode)
{
    TextAsset::AwakeAfterLoad(mode);
    if ((mode & 2) == 0)
        RebuildScriptCache();
}

void MonoScript::AwakeOnLoadingThread()
{
    if (!IsMonoRuntimeInitialized())
    {
        RebuildScriptCache();
        return;
    }
    // A loading thread may not be known to the runtime yet; on the main thread the scope does nothing.
    ScriptingThreadAttachScope attach(g_MonoFunctions.mono_get_root_domain());
    RebuildScriptCache();
}

void MonoScript::ReleaseScriptCache()
{
    if (m_ScriptCache == nullptr)
        return;
    ReleaseMonoScriptCache(m_ScriptCache);
    m_ScriptCache = nullptr;
}

void MonoScript::RebuildScriptCache()
{
    MonoClass* klass = nullptr;
    if (MonoManager* manager = GetMonoManager())
        klass = manager->FindClassInAssembly(GetScriptClassName(), m_Namespace, m_AssemblyName);
    ReleaseScriptCache();
    m_ScriptCache = GetOrCreateMonoScriptCache(klass, this, m_ExecutionOrder);
    RetainMonoScriptCache(m_ScriptCache);
}

void MonoScript::InitFromClass(MonoClass* klass)
{
    EngineString className = GetNestedClassName(klass);
    // The runtime gives a nested class an empty namespace: the script names the outermost class's, and
    // the assembly by its file name, as the lookup of its class expects them.
    MonoClass* outermost = klass;
    while (MonoClass* outer = outermost != nullptr ? mono_class_get_nesting_type(outermost) : nullptr)
        outermost = outer;
    const char* nameSpace = outermost != nullptr ? mono_class_get_namespace(outermost) : nullptr;
    SetScript(EngineString());
    SetNames(className, EngineString(nameSpace != nullptr ? nameSpace : ""), ScriptAssemblyNameOfClass(klass));
    m_IsEditorScript = false;
    m_PropertiesHash = Hash128();
    if (MonoManager* manager = GetMonoManager())
        InsertScriptSorted(manager->GetScripts(), this);
}

EngineString MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    EngineString name(m_Namespace);
    name += ".";
    name += m_ClassName;
    return name;
}

void MonoScript::SetNames(const EngineString& className, const EngineString& nameSpace,
                          const EngineString& assemblyName)
{
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
}

void MonoScript::ConvertOldAssemblyName()
{
    if (m_AssemblyName == "Velto Engine Special")
    {
        m_AssemblyName = "VeltoEngine.dll";
        m_Namespace = "VeltoEngine";
    }
    else if (m_AssemblyName == "Velto Editor Special")
    {
        m_AssemblyName = "VeltoEditor.dll";
        m_Namespace = "VeltoEditor";
    }
    else
    {
        EngineString name("Assembly - ");
        name += m_AssemblyName;
        name += ".dll";
        m_AssemblyName = name;
    }
}

template <class TransferFunction>
void MonoScript::Serialize(TransferFunction& transfer)
{
    // The asset text is not part of a script's stored form.
    NamedObject::Serialize(transfer);
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kScriptAssetFieldMeta);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kScriptAssetFieldMeta);
    transfer.Transfer(m_ClassName, "m_ClassName", kScriptAssetFieldMeta);
    transfer.Transfer(m_Namespace, "m_Namespace", kScriptAssetFieldMeta);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kScriptAssetFieldMeta);
    // One byte at the end of the form, with no alignment after it.
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kTypeTreeMetaBasic);
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsOldVersion(1))
        {
            // Old data may name the assembly by an identifier too; nothing uses it.
            EngineString identifier(kLabelTempAlloc);
            transfer.Transfer(identifier, "m_AssemblyIdentifier");
            ConvertOldAssemblyName();
        }
    }
}

VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(MonoScript)

void MonoScript::RegisterClass()
{
    RegisterCoreClassOf<MonoScript>("MonoScript", CoreClassFactory::Default);
}

void SetupMonoScriptClass()
{
    InstallCoreClassRegistration("MonoScript", &MonoScript::s_Type, &MonoScript::RegisterClass);
}

EngineString ScriptAssemblyNameOfClass(MonoClass* klass)
{
    if (klass == nullptr)
        return EngineString();
    MonoImage* image = g_MonoFunctions.mono_class_get_image(klass);
    if (MonoManager* manager = GetMonoManager())
    {
        EngineString listed = manager->GetAssemblyNameForImage(image);
        if (!listed.empty())
            return listed;
    }
    const char* imageName = g_MonoFunctions.mono_image_get_name(image);
    EngineString name(imageName != nullptr ? imageName : "");
    if (!name.empty() && std::strcmp(PathExtension(name).c_str(), "dll") != 0)
        name += ".dll";
    return name;
}

EngineString GetNestedClassName(MonoClass* klass)
{
    if (klass == nullptr)
        return EngineString();
    EngineString name;
    if (MonoClass* outer = mono_class_get_nesting_type(klass))
    {
        name = GetNestedClassName(outer);
        name += "/";
    }
    const char* own = mono_class_get_name(klass);
    name += own != nullptr ? own : "";
    return name;
}

MonoScript* CreateMonoScriptForClass(MonoClass* klass)
{
    void* memory = MallocWithLabel(sizeof(MonoScript), 16, kLabelBaseObject);
    if (memory == nullptr)
        return nullptr;
    auto* script = new (memory) MonoScript(kLabelBaseObject, kCreateDefault);
    Object::AllocateInstanceId(script);
    script->Reset();
    script->InitFromClass(klass);
    script->AwakeAfterLoad(4);
    return script;
}
