#include "Runtime/Serialization/Streams/MemoryBlockSink.h"
#include "Runtime/Serialization/Streams/MemoryBlockSource.h"
#include "Runtime/Serialization/Tests/ObjectSerializationTestSupport.h"

#include <gtest/gtest.h>

using namespace serialtest;

namespace
{
class ConvertingEntryPointTest : public SerializationObjectTest
{
};
} // namespace

TEST_F(ConvertingEntryPointTest, AnObjectReadsBackThroughItsConvertingEntryPointWithReferences)
{
    SerialThing* target = Make<SerialThing>();
    SerialThing* source = Make<SerialThing>();
    source->number = 41;
    source->text = EngineString("converted");
    source->reference = PPtr<Object>(target);
    source->links.first = PPtr<Object>(source);
    source->links.hierarchy.push_back(PPtr<Object>(target));
    source->links.hierarchy.push_back(PPtr<Object>(source));
    source->direct = target;
    for (uint8_t b : {9, 8, 7})
        source->bytes.push_back(b);

    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, 0, source, int32_t(sizeof(SerialThing)));
        source->BuildTypeTree(builder);
    }
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    {
        MemoryBlockSink sink(&bytes);
        DirectWriter writer;
        writer.Init(&sink);
        source->WriteSerialized(writer);
        writer.Complete();
    }

    SerialThing* copy = Make<SerialThing>();
    MemoryBlockSource stream(&bytes);
    ConvertingReader reader;
    reader.Init(tree.Root(), 0, bytes.size(), 0, kLabelTempAlloc);
    reader.GetCache().Init(&stream, 0, bytes.size());
    copy->ReadSerializedConverting(reader);
    // Reading fewer bytes than stored is normal for a converting read (trailing padding is not visited).
    EXPECT_LE(reader.GetCache().End(), bytes.size());
    EXPECT_FALSE(reader.HasError());
    EXPECT_EQ(reader.GetFieldDepth(), 0u);

    EXPECT_EQ(copy->number, 41);
    EXPECT_STREQ(copy->text.c_str(), "converted");
    EXPECT_EQ(copy->reference.GetInstanceID(), target->GetInstanceID());
    EXPECT_EQ(copy->links.first.GetInstanceID(), source->GetInstanceID());
    ASSERT_EQ(copy->links.hierarchy.size(), 2u);
    EXPECT_EQ(copy->links.hierarchy[0].GetInstanceID(), target->GetInstanceID());
    EXPECT_EQ(copy->links.hierarchy[1].GetInstanceID(), source->GetInstanceID());
    EXPECT_EQ(copy->direct, target);
    ASSERT_EQ(copy->bytes.size(), 3u);
    EXPECT_EQ(copy->bytes[0], 9);
}
