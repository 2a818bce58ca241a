#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"

#include "Runtime/Core/Logging/CoreLogSink.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/IScriptBridge.h"
#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"

#include <cstring>

namespace
{
constexpr int32_t kMonoBehaviourTypeID = 114;
constexpr const char kTypesDoNotMatch[] = "Source and Destination Types do not match";

// A script behaviour's serialized fields live in its managed instance: its address range is the
// builder's second range. Without a managed runtime there is no instance and the range stays empty.
void SetScriptInstanceRange(Object& object, TypeTreeBuilder& builder)
{
    if (object.GetType()->persistentTypeID != kMonoBehaviourTypeID ||
        object.GetType() != FindTypeByPersistentId(kMonoBehaviourTypeID))
        return;
    void* instance = object.GetManagedHandle().GetTarget();
    IScriptBridge* bridge = InterfaceSlot<IScriptBridge>::Get();
    if (instance != nullptr && bridge != nullptr)
        builder.SetSecondRange(instance, bridge->GetManagedInstanceSize(instance));
}
} // namespace

bool WriteObjectToMemory(Object& object, dynamic_array<uint8_t>& buffer, uint32_t flags)
{
    buffer.clear();
    MemoryBlockSink sink(&buffer);
    DirectWriter writer(flags, object.GetMemoryLabel());
    writer.Init(&sink);
    object.WriteSerialized(writer);
    uint32_t written = writer.GetCache().GetPosition();
    if (writer.Complete() && written == buffer.size())
        return true;
    CoreLogReport("Error while writing serialized data.", kLogModeError);
    return false;
}

bool ReadObjectFromMemory(Object& object, const dynamic_array<uint8_t>& buffer, uint32_t flags)
{
    MemoryBlockSource source(&buffer);
    DirectReader reader(flags, object.GetMemoryLabel());
    reader.Init(&source, 0, buffer.size());
    object.ReadSerialized(reader);
    uint32_t end = reader.End();
    if (buffer.size() < end)
    {
        CoreLogReport("Error while reading serialized data.", kLogModeError);
        return false;
    }
    return !reader.HasError();
}

bool CopySerialized(Object& source, Object& destination)
{
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    if (source.GetType() != destination.GetType())
    {
        CoreLogReport(kTypesDoNotMatch, kLogModeError);
        return false;
    }
    if (source.HasInstanceSpecificLayout())
    {
        TypeTree sourceTree(kLabelTypeTree);
        TypeTree destinationTree(kLabelTypeTree);
        GenerateTypeTree(source, sourceTree, kSerializeWithoutOwnerReference);
        GenerateTypeTree(destination, destinationTree, kSerializeWithoutOwnerReference);
        if (!IsEqualTypeTree(sourceTree.Root(), destinationTree.Root()))
        {
            CoreLogReport(kTypesDoNotMatch, kLogModeError);
            return false;
        }
    }
    WriteObjectToMemory(source, buffer, kSerializeWithoutOwnerReference);
    ReadObjectFromMemory(destination, buffer, kSerializeWithoutOwnerReference);
    destination.CheckConsistency();
    destination.AwakeAfterLoad(0);
    return true;
}

bool IsSerializedDataEqual(Object& a, Object& b)
{
    dynamic_array<uint8_t> first(kLabelTempAlloc);
    dynamic_array<uint8_t> second(kLabelTempAlloc);
    WriteObjectToMemory(a, first);
    WriteObjectToMemory(b, second);
    return first.size() == second.size() &&
           (first.size() == 0 || std::memcmp(first.data(), second.data(), first.size()) == 0);
}

void CopySerializedIfDifferent(Object& source, Object& destination)
{
    if (!IsSerializedDataEqual(source, destination))
        CopySerialized(source, destination);
}

void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    tree.Reset();
    TypeTreeBuilder builder(tree, flags, &object, object.GetType()->size);
    SetScriptInstanceRange(object, builder);
    object.BuildTypeTree(builder);
}
