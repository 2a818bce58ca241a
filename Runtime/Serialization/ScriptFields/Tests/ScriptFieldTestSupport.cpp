#include "Runtime/Serialization/ScriptFields/Tests/ScriptFieldTestSupport.h"

#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/ManagedExceptionLogging.h"
#include "Runtime/Mono/ManagedMethodCall.h"
#include "Runtime/Mono/MonoFunctionTable.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Runtime/Serialization/ScriptFields/ScriptFieldHandlerTable.h"
#include "Runtime/Serialization/ScriptFields/TransferScriptFields.h"
#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"

namespace scriptfieldtest
{
void ScriptFieldTest::SetUp()
{
    ASSERT_TRUE(RuntimeStarted());
    ASSERT_TRUE(PrepareScriptFieldWorld());
}

void ScriptFieldTest::TearDown()
{
    DestroyScriptFieldHandlerTables();
}

MonoClass* CaseClass(const char* name)
{
    MonoClass* klass = FindManagedClass(kScriptsAssembly, "ScriptFieldCases", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

MonoObject* NewCase(const char* name)
{
    return CreateManagedObjectAndConstructOrLog(CaseClass(name));
}

int32_t FieldOffset(MonoClass* klass, const char* name)
{
    for (MonoClass* c = klass; c != nullptr; c = mono_class_get_parent(c))
    {
        if (MonoClassField* field = mono_class_get_field_from_name(c, name))
            return int32_t(mono_field_get_offset(field));
    }
    ADD_FAILURE() << "no field " << name;
    return 0;
}

std::vector<std::string> CommandNames(const ScriptFieldCommandArray& commands)
{
    std::vector<std::string> names;
    for (const ScriptFieldCommand& command : commands)
        names.emplace_back(command.name != nullptr ? command.name : "");
    return names;
}

Bytes WriteFields(MonoObject* instance, MonoScriptCache* cache, uint32_t flags)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    MemoryBlockSink sink(&buffer);
    DirectWriter writer(flags);
    writer.Init(&sink);
    TransferScriptFields(writer, instance, mono_object_get_class(instance), cache);
    writer.Complete();
    return Bytes(buffer.begin(), buffer.end());
}

template <class Reader>
bool ReadWith(const Bytes& bytes, MonoObject* instance, MonoScriptCache* cache, uint32_t flags)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    buffer.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryBlockSource source(&buffer);
    Reader reader(flags);
    reader.Init(&source, 0, buffer.size());
    TransferScriptFields(reader, instance, mono_object_get_class(instance), cache);
    reader.End();
    return !reader.HasError();
}

bool ReadFields(const Bytes& bytes, MonoObject* instance, MonoScriptCache* cache, uint32_t flags)
{
    return ReadWith<DirectReader>(bytes, instance, cache, flags);
}

bool ReadFieldsSwapped(const Bytes& bytes, MonoObject* instance, MonoScriptCache* cache)
{
    return ReadWith<SwappingDirectReader>(bytes, instance, cache, kSerializeSwapByteOrder);
}

void DescribeFields(MonoObject* instance, TypeTree& tree, MonoScriptCache* cache)
{
    tree.Reset();
    TypeTreeBuilder builder(tree, 0, nullptr, 0);
    builder.BeginField("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptFields(builder, instance, mono_object_get_class(instance), cache);
    builder.EndField();
}

bool ConvertFields(const TypeTree& stored, const Bytes& bytes, MonoObject* instance, uint32_t flags,
                   MonoScriptCache* cache)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    buffer.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryBlockSource source(&buffer);
    ConvertingReader reader;
    reader.Init(stored.Root(), 0, buffer.size(), flags, kLabelTempAlloc);
    reader.GetCache().Init(&source, 0, buffer.size());
    if (reader.BeginField("Base", "MonoBehaviour", nullptr, true) != kFieldNotFound)
    {
        TransferScriptFields(reader, instance, mono_object_get_class(instance), cache);
        reader.EndField();
    }
    reader.GetCache().End();
    return !reader.HasError();
}

void RemapFields(MonoObject* instance, uint32_t flags, bool writeBack, RemapFunctor* functor, MonoScriptCache* cache)
{
    ReferenceRemapper remapper(flags, writeBack);
    remapper.SetFunctor(functor);
    TransferScriptFields(remapper, instance, mono_object_get_class(instance), cache);
}

namespace
{
MonoObject* CallLogMethod(const char* method, const char* argument = nullptr)
{
    ManagedMethodCall call(CaseClass("CallLog"), method);
    if (argument != nullptr)
        call.AddString(argument);
    MonoObject* exception = nullptr;
    MonoObject* result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << method;
    return result;
}
} // namespace

std::string CallLogText()
{
    return ConvertManagedStringToUtf8(reinterpret_cast<MonoString*>(CallLogMethod("Text"))).c_str();
}

void ClearCallLog()
{
    CallLogMethod("Clear");
}

void AddToCallLog(const char* entry)
{
    CallLogMethod("Add", entry);
}
} // namespace scriptfieldtest
