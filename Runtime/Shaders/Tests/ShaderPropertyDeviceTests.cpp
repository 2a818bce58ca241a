// Property tables as the graphics device reads them: the lookups of parameter preparation, and the copies
// and shared references the threaded client hands to its render thread.

#include "Runtime/Shaders/Properties/ShaderPropertyLookup.h"

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Programs/ParameterValueStream.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Shaders/Properties/ShaderPropertyTable.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace
{
using shadertest::TextureQueriesDouble;

class DeviceLookupTest : public shadertest::ShaderModuleTest
{
protected:
    ShaderPropertyTable local{kLabelShader};
    ShaderPropertyTable global{kLabelShader};
};

template <class T>
T At(const ParameterValueStream& stream, uint32_t offset)
{
    T value;
    std::memcpy(&value, stream.data() + offset, sizeof(T));
    return value;
}

std::vector<float> Floats(uint32_t count, float start)
{
    std::vector<float> out;
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(start + float(i));
    return out;
}

class BindingRecorder : public gfxtest::RecordingDevice
{
public:
    void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings) override
    {
        textureStage = stage;
        textures.assign(bindings, bindings + count);
    }
    void SetStageExtraBindings(int32_t, int32_t count, const int32_t* words) override
    {
        samplerWords.assign(words, words + 2 * count);
    }
    int32_t textureStage = -1;
    std::vector<GfxTextureBinding> textures;
    std::vector<int32_t> samplerWords;
};
} // namespace

TEST_F(DeviceLookupTest, TheModuleInstallsTheTablesLookupAndTransfer)
{
    EXPECT_NE(GetShaderPropertyLookup(), nullptr);
    EXPECT_NE(InterfaceSlot<IShaderPropertyTableTransfer>::Get(), nullptr);
    ShaderModuleCleanup();
    EXPECT_EQ(GetShaderPropertyLookup(), nullptr);
    EXPECT_EQ(InterfaceSlot<IShaderPropertyTableTransfer>::Get(), nullptr);
    ShaderModuleInitialize();
}

TEST_F(DeviceLookupTest, ValuesComeFromTheLocalTableThenTheGlobalOne)
{
    const IShaderPropertyLookup& lookup = *GetShaderPropertyLookup();
    local.SetFloat(Id("_Both"), 1.0f);
    global.SetFloat(Id("_Both"), 2.0f);
    global.SetVector(Id("_GlobalOnly"), Vector4f(1, 2, 3, 4));
    local.SetArrayProperty(Id("_Array"), kShaderPropertyVector, nullptr, 6);

    PropertyLookupResult both = lookup.Lookup(kShaderPropertyFloat, &local, &global, Id("_Both"), 0);
    EXPECT_EQ(both.source, kPropertyFromLocal);
    EXPECT_EQ(*static_cast<const float*>(both.value), 1.0f);
    PropertyLookupResult globalOnly = lookup.Lookup(kShaderPropertyVector, &local, &global, Id("_GlobalOnly"), 0);
    EXPECT_EQ(globalOnly.source, kPropertyFromGlobal);
    EXPECT_EQ(globalOnly.lookupIndex, global.FindProperty(Id("_GlobalOnly"), kShaderPropertyVector));
    EXPECT_EQ(static_cast<const float*>(globalOnly.value)[3], 4.0f);
    PropertyLookupResult array = lookup.Lookup(kShaderPropertyVector, &local, nullptr, Id("_Array"), 0);
    EXPECT_EQ(array.available, 6);
    // Per section: a float of the name is no vector.
    EXPECT_EQ(lookup.Lookup(kShaderPropertyVector, &local, &global, Id("_Both"), 0).source, kPropertyNotFound);
    EXPECT_EQ(lookup.Lookup(kShaderPropertyFloat, nullptr, nullptr, Id("_Both"), 0).source, kPropertyNotFound);
    EXPECT_EQ(lookup.Lookup(kShaderPropertyFloat, &local, &global, -1, 0).source, kPropertyNoName);

    PropertyLookupResult found;
    EXPECT_TRUE(lookup.FindInTable(&global, kShaderPropertyFloat, Id("_Both"), &found));
    EXPECT_EQ(*static_cast<const float*>(found.value), 2.0f);
    EXPECT_FALSE(lookup.FindInTable(&local, kShaderPropertyVector, Id("_GlobalOnly"), &found));
    EXPECT_FALSE(lookup.FindInTable(nullptr, kShaderPropertyFloat, Id("_Both"), &found));
}

TEST_F(DeviceLookupTest, BuiltinNamesReadTheCurrentDevicesValues)
{
    const IShaderPropertyLookup& lookup = *GetShaderPropertyLookup();
    const int32_t viewMatrix = int32_t(FastPropertyName::kBuiltinMatrixBits | 1u);
    // Without a device nothing answers.
    EXPECT_EQ(lookup.Lookup(kShaderPropertyMatrix, &local, nullptr, viewMatrix, 0).source, kPropertyNotFound);

    NullGfxDevice device;
    BindGfxDeviceToCurrentThread(&device);
    Matrix4x4f view = Matrix4x4f::identity;
    view.m_Data[12] = 5.0f;
    device.SetViewMatrix(view);
    // A table's entry of the same id is not asked: built-in values are the device's.
    local.SetMatrix(viewMatrix, Matrix4x4f::identity);
    PropertyLookupResult matrix = lookup.Lookup(kShaderPropertyMatrix, &local, nullptr, viewMatrix, 0);
    EXPECT_EQ(matrix.source, kPropertyFromBuiltin);
    EXPECT_EQ(matrix.lookupIndex, 1);
    EXPECT_EQ(static_cast<const float*>(matrix.value)[12], 5.0f);
    // Vectors 8 to 15 start with x = 1; a float reads the x of a vector.
    PropertyLookupResult vector =
        lookup.Lookup(kShaderPropertyFloat, nullptr, nullptr, int32_t(FastPropertyName::kBuiltinVectorBits | 8u), 0);
    EXPECT_EQ(vector.source, kPropertyFromBuiltin);
    EXPECT_EQ(*static_cast<const float*>(vector.value), 1.0f);
    // A space of other values, or an index past the space, answers nothing.
    EXPECT_EQ(lookup.Lookup(kShaderPropertyVector, nullptr, nullptr, viewMatrix, 0).source, kPropertyNotFound);
    EXPECT_EQ(
        lookup.Lookup(kShaderPropertyMatrix, nullptr, nullptr, int32_t(FastPropertyName::kBuiltinMatrixBits | 500u), 0)
            .source,
        kPropertyNotFound);
    BindGfxDeviceToCurrentThread(nullptr);
}

TEST_F(DeviceLookupTest, TexturesNeedTheirDimensionOrFallBackToTheirDefault)
{
    TextureQueriesDouble queries;
    NullGfxDevice device;
    BindGfxDeviceToCurrentThread(&device);
    const IShaderPropertyLookup& lookup = *GetShaderPropertyLookup();
    local.SetTextureById(Id("_Cube"), 42, kTexDimCube, 0);
    global.SetTextureById(Id("_Cube"), 43, kTexDim2D, 0);
    PropertyLookupResult cube = lookup.Lookup(kShaderPropertyTexture, &local, &global, Id("_Cube"), kTexDimCube);
    EXPECT_EQ(cube.source, kPropertyFromLocal);
    EXPECT_EQ(static_cast<const ShaderTextureValue*>(cube.value)->textureID, 42);
    // Sampled as 2D the local cube does not count, the global 2D texture does.
    PropertyLookupResult flat = lookup.Lookup(kShaderPropertyTexture, &local, &global, Id("_Cube"), kTexDim2D);
    EXPECT_EQ(flat.source, kPropertyFromGlobal);
    EXPECT_EQ(static_cast<const ShaderTextureValue*>(flat.value)->textureID, 43);
    EXPECT_EQ(lookup.Lookup(kShaderPropertyTexture, &local, &global, Id("_Cube"), kTexDimAny).source,
              kPropertyFromLocal);

    // Nothing usable anywhere: the entry answers without a value, and the device binds the default.
    PropertyLookupResult none = lookup.Lookup(kShaderPropertyTexture, &local, nullptr, Id("_Cube"), kTexDim3D);
    EXPECT_EQ(none.source, kPropertyFromLocal);
    EXPECT_EQ(none.value, nullptr);
    EXPECT_EQ(lookup.Lookup(kShaderPropertyTexture, &local, nullptr, Id("_Absent"), kTexDim2D).source,
              kPropertyNotFound);
    EXPECT_EQ(lookup.DefaultTexture(kTexDim3D), 903);

    // A property whose default is a built-in texture takes the device's texture of that name.
    local.AddTextureFromShaderProperty(TexturePropertyNames(Id("_Shadow")), "bump", kTexDim2D);
    PropertyLookupResult shadow = lookup.Lookup(kShaderPropertyTexture, &local, nullptr, Id("_Shadow"), kTexDim2D);
    EXPECT_EQ(shadow.source, kPropertyFromBuiltin);
    EXPECT_EQ(shadow.value, &device.GetBuiltinParams().textures[shadow.lookupIndex]);
    BindGfxDeviceToCurrentThread(nullptr);
}

TEST_F(DeviceLookupTest, ParameterArraysFillFromLocalThenGlobalAndZeroTheRest)
{
    GpuProgramParameters layout;
    layout.AddVectorParam("_Arr", 0, 8, 0, 4, -1, nullptr);
    layout.AddVectorParam("_Scale", 1, 0, 0, 1, -1, nullptr);
    ASSERT_TRUE(layout.MakeReady());
    std::vector<float> arr = Floats(12, 1.0f);
    local.SetArrayProperty(Id("_Arr"), kShaderPropertyVector, arr.data(), 3);
    global.SetFloat(Id("_Scale"), 5.0f);

    ParameterValueStream full;
    full.push_back(0xAB); // streams append: earlier bytes stay
    ParameterPatchList patches;
    layout.PrepareValues(&local, &global, full, 100, &patches, nullptr);
    EXPECT_EQ(full[0], 0xAB);
    EXPECT_LE(full.size() - 1, uint32_t(layout.GetStreamSizeBound()));
    // Float first (sorted): header (0, 1), 5.0; then the vector array: header (1, 8), 3 values, 5 zero.
    EXPECT_EQ(At<uint16_t>(full, 1), 0);
    EXPECT_EQ(At<uint16_t>(full, 3), 1);
    EXPECT_EQ(At<float>(full, 5), 5.0f);
    EXPECT_EQ(At<uint16_t>(full, 9), 1);
    EXPECT_EQ(At<uint16_t>(full, 11), 8);
    EXPECT_EQ(At<float>(full, 13), 1.0f);
    EXPECT_EQ(At<float>(full, 13 + 11 * 4), 12.0f);
    for (uint32_t i = 12; i < 32; ++i)
        EXPECT_EQ(At<float>(full, 13 + i * 4), 0.0f) << i;
    // Only the global value is late bound.
    ASSERT_EQ(patches.floats.size(), 1u);
    EXPECT_TRUE(patches.vectors.empty());
    EXPECT_EQ(patches.floats[0].streamPosition, 1 + 4 + 100);
    EXPECT_EQ(patches.floats[0].lookupIndex, global.FindProperty(Id("_Scale"), kShaderPropertyFloat));
    EXPECT_EQ(patches.floatTotal, 1);

    ParameterValueStream table;
    layout.PrepareValuesFromTable(&local, table);
    // Only the table's 3 elements, and no entry for the float it lacks.
    EXPECT_EQ(At<uint16_t>(table, 0), 1);
    EXPECT_EQ(At<uint16_t>(table, 2), 3);
    EXPECT_EQ(At<uint16_t>(table, 4 + 48), 0xFFFF);
    EXPECT_EQ(table.size(), 4u + 48 + 4 + 4 + 4 + 4);
}

TEST_F(DeviceLookupTest, ParameterTexturesTakeDefaultsWhereTheTableHasNothingToBind)
{
    TextureQueriesDouble queries;
    GpuProgramParameters layout;
    layout.AddTextureParam("_Zero", 3, 1, 2, nullptr);
    layout.AddTextureParam("_Cube", 4, -1, 2, nullptr);
    layout.AddTextureParam("_Any", 5, -1, 1, nullptr);
    layout.AddSampler(11, 2);
    ASSERT_TRUE(layout.MakeReady());
    local.SetTextureById(Id("_Zero"), 0, kTexDim2D, 0);
    local.SetTextureById(Id("_Cube"), 42, kTexDimCube, 0);
    local.SetTextureById(Id("_Any"), 43, kTexDim3D, 0);

    ParameterValueStream full;
    bool missing = false;
    ParameterPatchList patches;
    layout.PrepareValues(&local, nullptr, full, 0, &patches, &missing);
    const uint32_t textures = 4; // after the global section's terminator
    ASSERT_EQ(At<uint32_t>(full, textures), 3u);
    EXPECT_EQ(At<int32_t>(full, textures + 4), 3);
    EXPECT_EQ(At<int32_t>(full, textures + 8), 1);
    // No texture, and a cube offered to a 2D parameter: the 2D default.
    EXPECT_EQ(At<int32_t>(full, textures + 12), 902);
    EXPECT_EQ(At<int32_t>(full, textures + 24), 902);
    EXPECT_EQ(At<int32_t>(full, textures + 36), 43);
    EXPECT_FALSE(missing);

    BindingRecorder device;
    const uint8_t* next = ApplyTextureSection(full.data() + textures, device, 2);
    EXPECT_EQ(device.textureStage, 2);
    ASSERT_EQ(device.textures.size(), 3u);
    EXPECT_EQ(device.textures[2].textureID, 43);
    EXPECT_EQ(At<uint32_t>(full, uint32_t(next - full.data())), 0xFFFFFFFFu);
    ApplySamplerSection(next + 4, device, 2);
    EXPECT_EQ(device.samplerWords, (std::vector<int32_t>{2, 11}));

    ParameterValueStream fromTable;
    layout.PrepareValuesFromTable(&local, fromTable);
    // TextureID 0 and the cube offered to a 2D parameter are skipped; "any" takes its texture.
    ASSERT_EQ(At<uint32_t>(fromTable, 4), 1u);
    EXPECT_EQ(At<int32_t>(fromTable, 8), 5);
    EXPECT_EQ(At<int32_t>(fromTable, 16), 43);

    // A texture no table has falls back and is reported once patches are recorded.
    ParameterValueStream none;
    layout.PrepareValues(nullptr, nullptr, none, 0, &patches, &missing);
    EXPECT_TRUE(missing);
}

TEST_F(DeviceLookupTest, PerInstanceBuffersTakeValuesOnlyFromTables)
{
    GpuProgramParameters layout;
    int32_t cb = layout.AddConstantBuffer("VeltoInstancingProps", 64, kConstantBufferPerInstance);
    int32_t deviceBuffer = layout.AddConstantBuffer("_StereoBuffer", 16, kConstantBufferNoValues);
    layout.AddVectorParam("_Tint", 0, 2, 0, 4, cb, nullptr);
    layout.AddVectorParam("_Eye", 0, 0, 0, 4, deviceBuffer, nullptr);
    ASSERT_TRUE(layout.MakeReady());
    std::vector<float> tint = Floats(8, 1.0f);
    local.SetArrayProperty(Id("_Tint"), kShaderPropertyVector, tint.data(), 2);
    local.SetVector(Id("_Eye"), Vector4f(1, 2, 3, 4));

    ParameterValueStream full;
    layout.PrepareValues(&local, nullptr, full, 0, nullptr, nullptr);
    // Global, per-instance and device buffers: three terminators, then the 12 section bytes.
    EXPECT_EQ(full.size(), 12u + 12);
    EXPECT_EQ(At<uint16_t>(full, 4), 0xFFFF);

    ParameterValueStream fromTable;
    layout.PrepareValuesFromTable(&local, fromTable);
    EXPECT_EQ(At<uint16_t>(fromTable, 4), 0);
    EXPECT_EQ(At<uint16_t>(fromTable, 6), 2);
    EXPECT_EQ(At<float>(fromTable, 8 + 7 * 4), 8.0f);
    EXPECT_EQ(At<uint16_t>(fromTable, 8 + 32), 0xFFFF);
    EXPECT_EQ(At<uint16_t>(fromTable, 8 + 36), 0xFFFF); // the device buffer's terminator alone
}

namespace
{
// What the back end was handed, read on the render thread while the table exists.
struct ReceivedTable
{
    uint32_t valueHash;
    uint32_t layoutHash;
    uint32_t recomputedValueHash;
    int32_t propertyCount;
    float scale;
    Vector4f color;
    TextureID texture;
    int32_t refCount;
    const ShaderPropertyTable* address;
};

class ReceivingNullDevice : public NullGfxDevice
{
public:
    void SetShaderPropertiesShared(const ShaderPropertyTable* properties) override
    {
        ShaderPropertyTable check(kLabelTempAlloc, *properties);
        check.ComputeHashes();
        ReceivedTable received{};
        received.valueHash = properties->GetValueHash();
        received.layoutHash = properties->GetLayoutHash();
        received.recomputedValueHash = check.GetValueHash();
        received.propertyCount = properties->GetPropertyCount();
        int32_t scale = properties->FindProperty(FastPropertyName::IdFromName("_Scale"), kShaderPropertyFloat);
        received.scale = scale >= 0 ? properties->GetStoredFloat(scale) : -1.0f;
        int32_t color = properties->FindProperty(FastPropertyName::IdFromName("_Color"), kShaderPropertyVector);
        received.color = color >= 0 ? properties->GetStoredVector(color) : Vector4f(-1, -1, -1, -1);
        int32_t texture = properties->FindProperty(FastPropertyName::IdFromName("_MainTex"), kShaderPropertyTexture);
        received.texture = texture >= 0 ? properties->GetTextureValue(texture).textureID : -1;
        received.refCount = properties->RefCount();
        received.address = properties;
        std::lock_guard<std::mutex> lock(mutex);
        tables.push_back(received);
    }

    std::vector<ReceivedTable> Received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return tables;
    }

private:
    std::mutex mutex;
    std::vector<ReceivedTable> tables;
};

class ThreadedPropertiesTest : public shadertest::ShaderModuleTest
{
protected:
    static constexpr uint32_t kRingSize = 0x10000;

    void SetUp() override
    {
        ShaderModuleTest::SetUp();
        device = new ReceivingNullDevice();
        // A small ring, so that one table can outgrow its largest single write.
        client = CreateGfxDeviceClient(kGfxRendererNull, kGfxCreateWithWorker, kRingSize, device);
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(client->GetWorker()->HasThread());
        table->SetFloat(Id("_Scale"), 2.5f);
        table->SetVector(Id("_Color"), Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
        table->SetTextureById(Id("_MainTex"), 17, kTexDim2D, 0);
        table->SetMatrix(Id("_Matrix"), Matrix4x4f::identity);
        table->ComputeHashes();
    }
    void TearDown() override
    {
        delete client; // the worker owns and destroys the back end
        SetGfxThreadingMode(kGfxThreadingDirect);
        ReleaseShaderPropertyTable(table);
        ShaderModuleTest::TearDown();
    }

    ReceivingNullDevice* device = nullptr;
    GfxDeviceClient* client = nullptr;
    ShaderPropertyTable* table = ShaderPropertyTable::Create(kLabelShader);
};

void ExpectReceivedAsSent(const ReceivedTable& received, const ShaderPropertyTable& sent)
{
    EXPECT_EQ(received.valueHash, sent.GetValueHash());
    EXPECT_EQ(received.layoutHash, sent.GetLayoutHash());
    EXPECT_EQ(received.recomputedValueHash, sent.GetValueHash());
    EXPECT_EQ(received.propertyCount, sent.GetPropertyCount());
    EXPECT_EQ(received.scale, 2.5f);
    EXPECT_EQ(received.color.z, 0.3f);
    EXPECT_EQ(received.texture, 17);
}
} // namespace

TEST_F(ThreadedPropertiesTest, ATableSentByValueArrivesEqualWhateverTheOwnerDoesAfter)
{
    client->BeginFrame();
    client->SetShaderPropertiesShared(table);
    // The owner may change its table at once: the worker has its own bytes.
    table->SetFloat(Id("_Scale"), 9.0f);
    client->EndFrame();
    client->FinishRendering();
    std::vector<ReceivedTable> received = device->Received();
    ASSERT_EQ(received.size(), 1u);
    table->SetFloat(Id("_Scale"), 2.5f);
    ExpectReceivedAsSent(received[0], *table);
    EXPECT_NE(received[0].address, table); // a temporary table over the stream's bytes
    EXPECT_EQ(table->RefCount(), 1);
}

TEST_F(ThreadedPropertiesTest, ATableSentByReferenceIsReleasedByTheWorker)
{
    client->BeginFrame();
    client->SetShaderPropertiesCopied(table);
    EXPECT_GE(table->RefCount(), 1);
    client->EndFrame();
    client->FinishRendering();
    std::vector<ReceivedTable> received = device->Received();
    ASSERT_EQ(received.size(), 1u);
    ExpectReceivedAsSent(received[0], *table);
    EXPECT_EQ(received[0].address, table);
    EXPECT_EQ(received[0].refCount, 2); // the worker's reference while it applies the table
    EXPECT_EQ(table->RefCount(), 1);

    // A table whose owner let go first is freed by the worker's release.
    ShaderPropertyTable* handed = ShaderPropertyTable::CreateCopy(kLabelShader, *table);
    client->SetShaderPropertiesCopied(handed);
    handed->Release();
    client->FinishRendering();
    EXPECT_EQ(device->Received().size(), 2u);
}

TEST_F(ThreadedPropertiesTest, EmptyTablesAreNotSent)
{
    ShaderPropertyTable* empty = ShaderPropertyTable::Create(kLabelShader);
    const uint32_t before = client->GetCommandStream().GetWriterView().position;
    client->SetShaderPropertiesCopied(empty);
    client->SetShaderPropertiesShared(empty);
    client->SetShaderPropertiesShared(nullptr);
    EXPECT_EQ(client->GetCommandStream().GetWriterView().position, before);
    EXPECT_EQ(empty->RefCount(), 1);
    client->FinishRendering();
    EXPECT_TRUE(device->Received().empty());
    empty->Release();
}

TEST_F(ThreadedPropertiesTest, ATableLargerThanOneStreamBlockTravelsInChunks)
{
    // Past the ring's largest single write the flat bytes are streamed.
    const uint32_t limit = client->GetCommandStream().GetMaxContiguousWrite();
    const int32_t arrays = int32_t(limit / (1023 * 64)) + 1;
    for (int32_t i = 0; i < arrays; ++i)
        ASSERT_GE(
            table->SetArrayProperty(Id(("_Big" + std::to_string(i)).c_str()), kShaderPropertyMatrix, nullptr, 1023), 0);
    table->ComputeHashes();
    ASSERT_GT(table->GetFlatSize(), limit);
    client->SetShaderPropertiesShared(table);
    client->FinishRendering();
    std::vector<ReceivedTable> received = device->Received();
    ASSERT_EQ(received.size(), 1u);
    ExpectReceivedAsSent(received[0], *table);
}
