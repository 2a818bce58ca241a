// Bounded random mutation of writer-made files: damaged headers, metadata, trees and payloads must give
// a result and messages, never a crash, a hang or a read outside the buffers (the sanitizer run checks
// the last). The seed is fixed, so a failure repeats.

#include "Runtime/Serialization/Fuzz/AssetFileFuzzInput.h"
#include "Runtime/Serialization/Tests/AssetFileTestSupport.h"
#include "Tests/Support/ByteMutation.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <random>

using namespace assetfiletest;

namespace
{
// Base : FuzzProbe { int m_Value; string m_Text; vector m_List }, as the probe of the fuzz input reads.
void BuildProbeTree(TypeTree& tree)
{
    tree.SetTypeName(tree.Root(), "FuzzProbe");
    tree.SetName(tree.Root(), "Base");
    tree.Node(tree.Root()).byteSize = -1;
    AddField(tree, 0, "int", "m_Value", 4);
    auto addArray = [&](const char* type, const char* name, const char* element, int32_t elementSize)
    {
        AddField(tree, 0, type, name, -1, kTypeTreeAlignBytes);
        uint32_t container = tree.Nodes().size() - 1;
        AddField(tree, container, "Array", "Array", -1);
        uint32_t array = tree.Nodes().size() - 1;
        tree.Node(TypeTreeIterator(&tree, array)).isArray = 1;
        AddField(tree, array, "int", "size", 4);
        AddField(tree, array, element, "data", elementSize);
    };
    addArray("string", "m_Text", "char", 1);
    addArray("vector", "m_List", "int", 4);
}

std::vector<uint8_t> ProbePayload()
{
    std::vector<uint8_t> bytes = IntPayload(5);
    std::vector<uint8_t> text = {3, 0, 0, 0, 'a', 'b', 'c', 0};
    std::vector<uint8_t> list = {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.insert(bytes.end(), list.begin(), list.end());
    return bytes;
}

class AssetFileFuzzTest : public AssetFileTest
{
protected:
    // Files of every shape the writer makes, in both byte orders.
    std::vector<dynamic_array<uint8_t>> Seeds(const TypeTree& probeTree, const TypeTree& monoTree)
    {
        std::vector<dynamic_array<uint8_t>> seeds;
        for (uint32_t version : {5u, 8u, 9u, 10u, 11u, 13u, 14u, 15u, 16u, 17u})
        {
            for (bool bigEndian : {false, true})
            {
                AssetFileWriter writer;
                writer.version = version;
                writer.bigEndian = bigEndian;
                writer.hasTypeTrees = version != 17 || bigEndian;
                writer.AddType(kTestThingID, &probeTree);
                writer.AddObject(1, 0, ProbePayload());
                writer.AddObject(4, 0, ProbePayload()).scriptTypeIndex = version >= 11 ? 0 : -1;
                writer.AddType(114, &monoTree);
                std::vector<uint8_t> mono(20, 0);
                mono[4] = 1;
                mono[12] = 2;
                writer.AddObject(9, 1, mono);
                if (version >= 11)
                    writer.scriptTypes.push_back({1, 12000});
                AssetFileWriterExternal external;
                external.path = "library/velto default resources";
                writer.externals.push_back(external);
                seeds.push_back(writer.Build());
            }
        }
        return seeds;
    }
};
} // namespace

TEST_F(AssetFileFuzzTest, MutatedFilesNeverCrash)
{
    TypeTree probeTree;
    BuildProbeTree(probeTree);
    TypeTree monoTree;
    monoTree.SetTypeName(monoTree.Root(), "MonoBehaviour");
    monoTree.SetName(monoTree.Root(), "Base");
    AddField(monoTree, 0, "int", "m_GameObject", 4);
    AddField(monoTree, 0, "UInt8", "m_Enabled", 1, kTypeTreeAlignBytes);
    AddField(monoTree, 0, "int", "m_Padding", 4);
    AddField(monoTree, 0, "PPtr<MonoScript>", "m_Script", 8);
    std::vector<dynamic_array<uint8_t>> seeds = Seeds(probeTree, monoTree);

    AssetFileFuzzPools pools;
    CoreLogCapture log;
    // The seeds themselves open.
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        EXPECT_EQ(OpenBytes(seeds[i]), kAssetFileOk) << "seed " << i;
        EXPECT_GE(FuzzAssetFileInput(seeds[i].data(), seeds[i].size()), 1) << "seed " << i;
    }
    Close();

    std::mt19937 random(20261216);
    const uint8_t interesting[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x11};
    constexpr int kIterations = 3000;
    int stillOpening = 0;
    for (int iteration = 0; iteration < kIterations; ++iteration)
    {
        const dynamic_array<uint8_t>& seed = seeds[random() % seeds.size()];
        std::vector<uint8_t> bytes(seed.begin(), seed.end());
        MutateBytes(bytes, random, iteration, 6, interesting);
        stillOpening += FuzzAssetFileInput(bytes.data(), bytes.size()) != 0 ? 1 : 0;
        if (iteration % 256 == 0)
            log.Clear();
    }
    // Enough mutants still open for the queries and object reads to be exercised as well.
    EXPECT_GT(stillOpening, kIterations / 20);
}
