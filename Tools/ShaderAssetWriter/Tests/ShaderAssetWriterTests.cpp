// Shader assets written with their program data, read back through the object store by a stand-in of
// the Shader class that runs the shader's own field transfer.

#include "Runtime/Files/Compression/Compression.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Serialization/Tests/ObjectStoreTestSupport.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/Transfer/SerializeEntryPoints.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"
#include "Runtime/Shaders/Serialized/ProgramBlob.h"
#include "Runtime/Shaders/ShaderModule.h"
#include "Tools/ShaderAssetWriter/ShaderAssetWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Registered in the "Shader" row: the NamedObject part, then the shader's fields; keeps what it read.
class ShaderStandIn : public NamedObject
{
public:
    ShaderStandIn(MemoryLabel label, CreationMode mode) : NamedObject(label, mode) {}
    static inline TypeRecord s_Type{};
    const TypeRecord* GetType() const override { return &s_Type; }
    void AwakeAfterLoad(int32_t) override {}

    template <class TransferFunction>
    void Serialize(TransferFunction& transfer)
    {
        NamedObject::Serialize(transfer);
        if constexpr (TransferFunction::kIsConverting)
            readConverting = true;
        TransferShaderAssetFields(
            transfer, parsedForm, dependencies, isBaked, nullptr,
            [this](const ShaderProgramBlocks& blocks)
            {
                readBlocks = true;
                platforms.assign(blocks.platforms.begin(), blocks.platforms.end());
                offsets.assign(blocks.offsets.begin(), blocks.offsets.end());
                compressedLengths.assign(blocks.compressedLengths.begin(), blocks.compressedLengths.end());
                decompressedLengths.assign(blocks.decompressedLengths.begin(), blocks.decompressedLengths.end());
                compressedBlob.assign(blocks.compressedBlob.begin(), blocks.compressedBlob.end());
            });
    }
    VELTO_DECLARE_SERIALIZE_ENTRY_POINTS

    static void RegisterClass() { RegisterCoreClassOf<ShaderStandIn>("Shader", CoreClassFactory::Default); }

    SerializedShader parsedForm;
    dynamic_array<PPtr<ShaderStandIn>> dependencies{kLabelShader};
    bool isBaked = false;
    bool readBlocks = false;
    bool readConverting = false;
    std::vector<uint32_t> platforms, offsets, compressedLengths, decompressedLengths;
    std::vector<uint8_t> compressedBlob;
};
VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(ShaderStandIn)

CompiledProgramEntry MakeEntry(uint32_t type, const char* code, const char* keyword)
{
    CompiledProgramEntry entry;
    entry.programType = type;
    entry.code = code;
    entry.keywords.emplace_back(keyword);
    entry.channelSourceMask = 1;
    entry.channels.push_back({0, 0});
    entry.constantBuffers.push_back({"$Globals", 16, {{"_Color", 0, 1, 4, false, 0, 0}}});
    entry.constantBuffers.push_back({"PerDraw", 64, {{"_World", 0, 4, 4, true, 0, 0}}});
    entry.resources.push_back({"_MainTex", kBlobResourceTexture, 0, 0x0102});
    return entry;
}

ShaderAssetSource MakeSource()
{
    ShaderAssetSource source;
    source.name = "Test/Written";
    SerializedShader& shader = source.parsedForm;
    shader.m_Name = "Test/Written";
    shader.m_FallbackName = "Fallback";
    shader.m_PropInfo.AddRangeProperty("_Gloss", "Gloss", SerializedPropertyAttributes(), 0.5f, 0, 1);
    SerializedSubShader& subShader = shader.m_SubShaders.emplace_back();
    subShader.m_LOD = 100;
    SerializedPass& pass = subShader.m_Passes.emplace_back();
    pass.m_Name = "FORWARD";
    pass.m_Tags.tags[kShaderTagLightMode] = GetOrCreateShaderTagId("ForwardBase");
    pass.m_ProgramMask = (1u << kProgramSlotVertex) | (1u << kProgramSlotFragment);
    for (int32_t slot : {kProgramSlotVertex, kProgramSlotFragment})
    {
        SerializedSubProgram& sub = pass.m_Programs[slot].m_SubPrograms.emplace_back();
        sub.m_BlobIndex = uint32_t(slot - 1);
        sub.m_Channels.Bind(0, 0, false, nullptr);
        sub.AddVectorParam("_Color", 0, 0, 0, 4);
        sub.AddConstantBuffer("PerDraw", 64);
        sub.AddMatrixParam("_World", 0, 0, 0, 4);
        sub.keywordSet.Enable(GetOrCreateShaderKeyword(slot == 1 ? "VERTEX_KEYWORD" : "FOG_EXP2"));
        // Five keyword indices make the two-byte array end off a word boundary in either order.
        for (const char* name : {"K1", "K2", "K3", "K4"})
            sub.keywordSet.Enable(GetOrCreateShaderKeyword(name));
    }
    for (uint32_t platform : {15u, 9u})
    {
        ShaderPlatformPrograms& programs = source.platforms.emplace_back();
        programs.platform = platform;
        programs.entries.push_back(MakeEntry(0, "void vertex() {}", "VERTEX_KEYWORD"));
        programs.entries.push_back(MakeEntry(0, "void fragment() {}", "FOG_EXP2"));
    }
    source.dependencies.push_back(StoredShaderReference{0, 7});
    return source;
}

dynamic_array<uint8_t> Decompress(const uint8_t* bytes, uint32_t size, uint32_t decompressedSize)
{
    Decompressor* decompressor = CreateDecompressor(CompressionType::LZ4HC, kLabelTempAlloc);
    dynamic_array<uint8_t> out(kLabelTempAlloc);
    out.resize_uninitialized(decompressedSize);
    uint32_t consumed = size;
    uint32_t produced = decompressedSize;
    bool ok = decompressor->Decompress(bytes, &consumed, out.data(), &produced);
    DestroyDecompressor(decompressor, kLabelTempAlloc);
    EXPECT_TRUE(ok);
    EXPECT_EQ(produced, decompressedSize);
    return out;
}

class ShaderAssetWriterTest : public storetest::ObjectStoreTest
{
protected:
    void SetUp() override
    {
        storetest::ObjectStoreTest::SetUp();
        ShaderModuleInitialize();
        InitializePropertyNameRegistry();
        BuildShaderAssetTypeTree(m_Tree);
    }
    void TearDown() override
    {
        storetest::ObjectStoreTest::TearDown();
        CleanupPropertyNameRegistry();
        ShaderModuleCleanup();
    }
    void InstallCoreClasses() override
    {
        InstallCoreClassRegistration("Shader", &ShaderStandIn::s_Type, &ShaderStandIn::RegisterClass);
    }

    // extraField: the stored tree ends with a field this build does not know, so the converting reader
    // reads the object.
    ShaderStandIn* WriteAndLoad(ShaderAssetSource& source, bool bigEndian, bool typeTrees, const std::string& name,
                                bool extraField = false)
    {
        AssetFileWriter writer;
        writer.bigEndian = bigEndian;
        writer.hasTypeTrees = typeTrees;
        BuildShaderAssetTypeTree(m_StoredTree);
        if (extraField)
        {
            TypeTreeIterator field = m_StoredTree.AddChildNode(0);
            m_StoredTree.SetName(field, "m_FieldOfALaterVersion");
            m_StoredTree.SetTypeName(field, "int");
            m_StoredTree.Node(field).byteSize = 4;
        }
        EXPECT_TRUE(AddShaderAsset(writer, source, 1, &m_StoredTree));
        if (extraField)
            writer.objects[0].payload.insert(writer.objects[0].payload.end(), {1, 2, 3, 4});
        std::string path = Write(name, writer);
        return static_cast<ShaderStandIn*>(m_Store->LoadObject(IdOf(path, 1)));
    }

    TypeTree m_Tree;
    TypeTree m_StoredTree;
};
} // namespace

TEST_F(ShaderAssetWriterTest, BlocksDecompressToTheirEntries)
{
    ShaderAssetSource source = MakeSource();
    ShaderProgramBlocks blocks;
    ASSERT_TRUE(BuildShaderProgramBlocks(source.platforms, blocks));
    ASSERT_EQ(blocks.platforms.size(), 2u);
    EXPECT_EQ(blocks.platforms[1], 9u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_LE(uint64_t(blocks.offsets[i]) + blocks.compressedLengths[i], blocks.compressedBlob.size());
        dynamic_array<uint8_t> block = Decompress(blocks.compressedBlob.data() + blocks.offsets[i],
                                                  blocks.compressedLengths[i], blocks.decompressedLengths[i]);
        dynamic_array<uint8_t> expected(kLabelTempAlloc);
        BuildProgramBlock(source.platforms[i].entries, expected);
        ASSERT_EQ(block.size(), expected.size());
        EXPECT_EQ(std::memcmp(block.data(), expected.data(), block.size()), 0);

        // The directory: the count, then each entry's offset and size inside the block.
        uint32_t count;
        std::memcpy(&count, block.data(), 4);
        ASSERT_EQ(count, 2u);
        for (uint32_t entry = 0; entry < count; ++entry)
        {
            uint32_t offset, size;
            std::memcpy(&offset, block.data() + 4 + entry * 8, 4);
            std::memcpy(&size, block.data() + 8 + entry * 8, 4);
            ASSERT_LE(uint64_t(offset) + size, block.size());
            dynamic_array<uint8_t> alone(kLabelTempAlloc);
            AppendProgramBlobEntry(source.platforms[i].entries[entry], alone);
            ASSERT_EQ(size, alone.size());
            EXPECT_EQ(std::memcmp(block.data() + offset, alone.data(), size), 0);
            SerializedSubProgram* description =
                ReadProgramBlobDescription(block.data() + offset, block.data() + offset + size);
            ASSERT_NE(description, nullptr);
            EXPECT_EQ(description->m_VectorParams.size(), 1u);
            EXPECT_EQ(description->m_ConstantBuffers.size(), 1u);
            EXPECT_EQ(description->m_TextureParams[0].m_SamplerIndex, 1);
            EXPECT_EQ(description->programCode.size(), source.platforms[i].entries[entry].code.size());
            VELTO_DELETE(description, kLabelShader);
        }
    }
}

TEST_F(ShaderAssetWriterTest, WrittenAssetsReadBackInEveryForm)
{
    struct Case
    {
        const char* name;
        bool bigEndian;
        bool typeTrees;
        bool extraField;
    };
    for (const Case& c :
         {Case{"little", false, false, false}, Case{"big", true, false, false}, Case{"trees", false, true, false},
          Case{"converting", false, true, true}, Case{"converting-big", true, true, true}})
    {
        SCOPED_TRACE(c.name);
        ShaderAssetSource source = MakeSource();
        ShaderStandIn* shader = WriteAndLoad(source, c.bigEndian, c.typeTrees, c.name, c.extraField);
        ASSERT_NE(shader, nullptr);
        EXPECT_STREQ(shader->GetName(), "Test/Written");
        EXPECT_EQ(shader->readConverting, c.extraField);
        EXPECT_TRUE(shader->parsedForm == source.parsedForm);
        EXPECT_TRUE(shader->isBaked);
        ASSERT_TRUE(shader->readBlocks);
        EXPECT_EQ(shader->platforms, (std::vector<uint32_t>{15, 9}));
        ASSERT_EQ(shader->dependencies.size(), 1u);

        // The unpacked block of the first platform gives its entries back.
        dynamic_array<uint8_t> block = Decompress(shader->compressedBlob.data() + shader->offsets[0],
                                                  shader->compressedLengths[0], shader->decompressedLengths[0]);
        dynamic_array<uint8_t> expected(kLabelTempAlloc);
        BuildProgramBlock(source.platforms[0].entries, expected);
        ASSERT_EQ(block.size(), expected.size());
        EXPECT_EQ(std::memcmp(block.data(), expected.data(), block.size()), 0);
    }
}

TEST_F(ShaderAssetWriterTest, TheSystemsOwnWriterLeavesProgramDataOut)
{
    ShaderAssetSource source = MakeSource();
    ShaderStandIn* loaded = WriteAndLoad(source, false, false, "first");
    ASSERT_NE(loaded, nullptr);
    loaded->isBaked = false;

    // Written back with the object's own transfer: empty block arrays, baked true.
    dynamic_array<uint8_t> bytes(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*loaded, bytes));
    ShaderStandIn* copy =
        static_cast<ShaderStandIn*>(Object::Produce(&ShaderStandIn::s_Type, 0, kLabelBaseObject, kCreateDefault));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_TRUE(copy->readBlocks);
    EXPECT_TRUE(copy->platforms.empty());
    EXPECT_TRUE(copy->offsets.empty());
    EXPECT_TRUE(copy->compressedLengths.empty());
    EXPECT_TRUE(copy->decompressedLengths.empty());
    EXPECT_TRUE(copy->compressedBlob.empty());
    EXPECT_TRUE(copy->isBaked);
    EXPECT_TRUE(copy->parsedForm == loaded->parsedForm);

    // The remapper reaches the dependencies, and nothing of the parsed form.
    struct Shift : RemapFunctor
    {
        int32_t visits = 0;
        InstanceID Remap(InstanceID id, uint32_t) override
        {
            ++visits;
            return id + 2;
        }
    } shift;
    InstanceID before = loaded->dependencies[0].GetInstanceID();
    ReferenceRemapper remapper(0, true);
    remapper.SetFunctor(&shift);
    loaded->RemapReferences(remapper);
    EXPECT_EQ(shift.visits, 1);
    EXPECT_EQ(loaded->dependencies[0].GetInstanceID(), before + 2);

    // The type tree the object describes starts at "Base" of type "Shader", as the writer's does.
    TypeTree tree;
    GenerateTypeTree(*loaded, tree);
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().TypeName(), "Shader");
    EXPECT_EQ(tree.Nodes().size(), m_Tree.Nodes().size());
}
