#include "Runtime/Serialization/ScriptFields/TransferScriptFields.h"

#include "Runtime/Serialization/ScriptFields/JsonScriptFields.h"
#include "Runtime/Serialization/ScriptFields/JsonSerializationModule.h"

#include "Runtime/Mono/IScriptFieldTransfer.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerTable.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldRun.h"

namespace
{
void RunCommands(const ScriptFieldCommandArray& commands, MonoObject* instance, MonoClass* klass, void* visitor)
{
    ScriptFieldCursor cursor{commands.begin(), commands.begin(), commands.end(), commands.size(), commands.size()};
    ScriptFieldRunContext context{{1, instance, klass, -1}, &cursor, visitor, nullptr};
    RunScriptFieldRange(context);
}

void Transfer(ScriptVisitorKey key, void* visitor, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache)
{
    if (instance == nullptr || klass == nullptr)
        return;
    if (const ScriptFieldCommandArray* commands = GetScriptFieldCommands(cache, key))
    {
        RunCommands(*commands, instance, klass, visitor);
        return;
    }
    // No list kept for this key (the byte-swapping reader's), or no cache: one for this call.
    const ScriptFieldHandlerTable* table = GetScriptFieldHandlerTable(key.visitorKind);
    if (table == nullptr)
        return;
    ScriptFieldCommandList list;
    AppendClassCommands(*table, key, klass, list);
    RunCommands(list.commands, instance, klass, visitor);
}

class ScriptFieldTransfer : public IScriptFieldTransfer
{
public:
    void TransferScriptFields(TypeTreeBuilder& builder, MonoObject* instance, MonoClass* klass,
                              MonoScriptCache* cache) override
    {
        ::TransferScriptFields(builder, instance, klass, cache);
    }
    void TransferScriptFields(DirectReader& reader, MonoObject* instance, MonoClass* klass,
                              MonoScriptCache* cache) override
    {
        ::TransferScriptFields(reader, instance, klass, cache);
    }
    void TransferScriptFields(SwappingDirectReader& reader, MonoObject* instance, MonoClass* klass,
                              MonoScriptCache* cache) override
    {
        ::TransferScriptFields(reader, instance, klass, cache);
    }
    void TransferScriptFields(DirectWriter& writer, MonoObject* instance, MonoClass* klass,
                              MonoScriptCache* cache) override
    {
        ::TransferScriptFields(writer, instance, klass, cache);
    }
    void TransferScriptFields(ConvertingReader& reader, MonoObject* instance, MonoClass* klass,
                              MonoScriptCache* cache) override
    {
        ::TransferScriptFields(reader, instance, klass, cache);
    }
    void TransferScriptFields(ReferenceRemapper& remapper, MonoObject* instance, MonoClass* klass,
                              MonoScriptCache* cache) override
    {
        ::TransferScriptFields(remapper, instance, klass, cache);
    }
    void FreeScriptFieldCommands(void* record) override
    {
        ::FreeScriptFieldCommands(static_cast<ScriptFieldCommands*>(record));
    }
    void ClearManagedSerializationCache() override { DestroyScriptFieldHandlerTables(); }
    void RebuildBuiltinSerializationTypes() override { CreateScriptFieldHandlerTables(); }
};

ScriptFieldTransfer s_Transfer;
} // namespace

void TransferScriptFields(TypeTreeBuilder& builder, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache)
{
    Transfer({kScriptVisitorTypeTreeBuilder, 0}, &builder, instance, klass, cache);
}
void TransferScriptFields(DirectReader& reader, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache)
{
    Transfer({kScriptVisitorDirectReader, 0}, &reader, instance, klass, cache);
}
void TransferScriptFields(SwappingDirectReader& reader, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache)
{
    Transfer({kScriptVisitorSwappingReader, 0}, &reader, instance, klass, cache);
}
void TransferScriptFields(DirectWriter& writer, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache)
{
    Transfer({kScriptVisitorDirectWriter, 0}, &writer, instance, klass, cache);
}
void TransferScriptFields(ConvertingReader& reader, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache)
{
    Transfer({kScriptVisitorConvertingReader, 0}, &reader, instance, klass, cache);
}
void TransferScriptFields(ReferenceRemapper& remapper, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache)
{
    Transfer({kScriptVisitorReferenceRemapper, 1}, &remapper, instance, klass, cache);
}

void SetupScriptFieldsLibrary()
{
    InstallScriptFieldTransfer(&s_Transfer);
    RegisterJsonSerializationModule();
}

void ShutdownScriptFieldsLibrary()
{
    if (GetScriptFieldTransfer() == &s_Transfer)
        InstallScriptFieldTransfer(nullptr);
    DestroyScriptFieldHandlerTables();
    DropKeptJsonClassLists();
}
