#pragma once

// What the scripting layer asks of the managed serialization: moving a script instance's serialized
// fields through each visitor, freeing the per-class record it keeps on a script cache, and dropping and
// rebuilding its built-in type tables when the script assemblies are (re)loaded. The managed
// serialization installs it in InterfaceSlot<IScriptFieldTransfer> at set-up; while the slot is null a
// behaviour transfers only its own fields and caches keep no record.

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"
#include "Runtime/Serialization/Transfer/ReferenceRemapper.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"

struct MonoScriptCache;

class IScriptFieldTransfer
{
public:
    virtual ~IScriptFieldTransfer() = default;

    // The fields of the script class of instance, as the class's command list for the visitor says.
    virtual void TransferScriptFields(TypeTreeBuilder& builder, MonoObject* instance, MonoClass* klass,
                                      MonoScriptCache* cache) = 0;
    virtual void TransferScriptFields(DirectReader& reader, MonoObject* instance, MonoClass* klass,
                                      MonoScriptCache* cache) = 0;
    virtual void TransferScriptFields(SwappingDirectReader& reader, MonoObject* instance, MonoClass* klass,
                                      MonoScriptCache* cache) = 0;
    virtual void TransferScriptFields(DirectWriter& writer, MonoObject* instance, MonoClass* klass,
                                      MonoScriptCache* cache) = 0;
    virtual void TransferScriptFields(ConvertingReader& reader, MonoObject* instance, MonoClass* klass,
                                      MonoScriptCache* cache) = 0;
    virtual void TransferScriptFields(ReferenceRemapper& remapper, MonoObject* instance, MonoClass* klass,
                                      MonoScriptCache* cache) = 0;

    // Frees the per-class record a cache holds (null is accepted); called when the cache dies.
    virtual void FreeScriptFieldCommands(void* record) = 0;
    // Drops every built-in type table (their class handles belong to the domain just unloaded).
    virtual void ClearManagedSerializationCache() = 0;
    // Builds the tables again from the newly loaded assemblies.
    virtual void RebuildBuiltinSerializationTypes() = 0;
};

inline IScriptFieldTransfer* GetScriptFieldTransfer()
{
    return InterfaceSlot<IScriptFieldTransfer>::Get();
}
inline void InstallScriptFieldTransfer(IScriptFieldTransfer* transfer)
{
    InterfaceSlot<IScriptFieldTransfer>::Set(transfer);
}
