#include "Runtime/Rendering/Settings/GraphicsSettings.h"

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Rendering/Tests/LightTestSupport.h"
#include "Runtime/Serialization/Tests/StoredObjectFixture.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Runtime/Serialization/Transfer/ReferenceRemapper.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using lighttest::FakeTexture;
using lighttest::LightingRecord;

namespace
{
// Shaders, materials, collections and pipeline assets are fake textures here: only identity counts.
struct GraphicsRecord
{
    static inline std::map<Object*, int32_t> passCounts;
    static inline std::map<Object*, Object*> materialShaders;
    static inline std::vector<Object*> warmedUp;
    static inline int32_t pipelineCleanups = 0;
    static inline int32_t materialsMade = 0;

    static void Clear()
    {
        passCounts.clear();
        materialShaders.clear();
        warmedUp.clear();
        pipelineCleanups = 0;
        materialsMade = 0;
    }
    static GraphicsSettingsHooks Hooks()
    {
        GraphicsSettingsHooks hooks;
        hooks.shaderPlatformForRenderer = [](int32_t renderer) { return renderer == 4 ? 21 : -1; };
        hooks.warmUpShaderVariantCollection = [](Object& collection) { warmedUp.push_back(&collection); };
        hooks.cleanupRenderPipeline = [] { ++pipelineCleanups; };
        hooks.activeSubShaderPassCount = [](Object& shader)
        { return passCounts.count(&shader) ? passCounts[&shader] : -1; };
        hooks.createMaterialForShader = [](Object& shader, uint32_t hideFlags) -> Object*
        {
            EXPECT_EQ(hideFlags, 61u);
            ++materialsMade;
            Object* material = lighttest::Make<FakeTexture>();
            materialShaders[material] = &shader;
            return material;
        };
        hooks.getMaterialShader = [](Object& material) { return materialShaders[&material]; };
        hooks.setMaterialShader = [](Object& material, Object& shader) { materialShaders[&material] = &shader; };
        return hooks;
    }
};

class GraphicsSettingsTest : public lighttest::LightTest
{
protected:
    void SetUp() override
    {
        GraphicsRecord::Clear();
        SetGraphicsSettingsHooks(GraphicsRecord::Hooks());
        LightTest::SetUp();
        settings = Produce();
        SetManagerInTable(kGraphicsSettingsSlot, settings);
    }
    void TearDown() override
    {
        SetManagerInTable(kGraphicsSettingsSlot, nullptr);
        LightTest::TearDown();
        SetGraphicsSettingsHooks(GraphicsSettingsHooks());
    }
    static GraphicsSettings* Produce()
    {
        return static_cast<GraphicsSettings*>(
            Object::Produce(&GraphicsSettings::s_Type, 0, kLabelBaseObject, kCreateDefault));
    }
    template <typename T>
    static PPtr<T> Ref(Object* object)
    {
        return PPtr<T>::FromInstanceID(object != nullptr ? object->GetInstanceID() : 0);
    }

    GraphicsSettings* settings = nullptr;
};

// The stored form of a version-12 object, written out field by field.
struct StoredBytes
{
    dynamic_array<uint8_t> bytes{kLabelTempAlloc};
    template <typename T>
    void Put(T value)
    {
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
        for (uint32_t i = 0; i < sizeof(T); ++i)
            bytes.push_back(raw[i]);
    }
    // A reference as the in-memory writer stores it: the id, then a zero path id.
    void PutReference(int32_t id)
    {
        Put(id);
        Put(int64_t(0));
    }
    void PutTier(int32_t path, uint8_t flags)
    {
        Put(path);
        Put(int32_t(1));
        Put(int32_t(50));
        for (int32_t bit = 0; bit < 4; ++bit)
            Put(uint8_t((flags >> bit) & 1));
    }
    void PutDefines(int32_t platform, uint32_t tier1, uint32_t tier2, uint32_t tier3)
    {
        Put(platform);
        for (uint32_t word : {tier1, tier2, tier3})
        {
            Put(uint32_t(1));
            Put(word);
        }
    }
};

StoredBytes VersionTwelveFixture()
{
    StoredBytes stored;
    // The fourth stored record is the legacy deferred one (kind 2).
    for (int32_t position = 0; position < GraphicsSettings::kBuiltinShaderCount; ++position)
    {
        stored.Put(int32_t(position == 3 ? 0 : 1));
        stored.PutReference(position == 0 ? 77 : 0);
    }
    stored.Put(uint32_t(2));
    stored.PutReference(5);
    stored.PutReference(6);
    stored.Put(uint32_t(1));
    stored.PutReference(9);
    stored.PutReference(11);
    stored.PutReference(0);
    stored.Put(int32_t(3));
    for (float axis : {0.0f, 1.0f, 0.0f})
        stored.Put(axis);
    stored.PutTier(1, 0x9);
    stored.PutTier(2, 0x0);
    stored.PutTier(3, 0xF);
    stored.Put(uint32_t(2));
    stored.PutDefines(9, 0x1, 0x2, 0x4);
    stored.PutDefines(21, 0x80000000u, 0x3, 0x0);
    stored.Put(uint8_t(1));
    stored.Put(uint8_t(0));
    return stored;
}
} // namespace

TEST_F(GraphicsSettingsTest, KindsOutsideOneToSevenGiveTheDeferredRecord)
{
    BuiltinShaderSettings& deferred = settings->GetBuiltinShaderSettings(kBuiltinShaderDeferred);
    for (int32_t kind : {8, -1, 1000})
        EXPECT_EQ(&settings->GetBuiltinShaderSettings(kind), &deferred) << kind;
    for (int32_t kind = 1; kind <= 7; ++kind)
        EXPECT_NE(&settings->GetBuiltinShaderSettings(kind), &deferred) << kind;
}

TEST_F(GraphicsSettingsTest, UpdateMaterialKeepsTheCallersMaterialInStepWithTheShader)
{
    FakeTexture* shader = lighttest::Make<FakeTexture>();
    FakeTexture* other = lighttest::Make<FakeTexture>();
    GraphicsRecord::passCounts[shader] = 2;
    GraphicsRecord::passCounts[other] = 2;
    BuiltinShaderSettings& record = settings->GetBuiltinShaderSettings(kBuiltinShaderDeferred);

    // No shader set: an existing material stays, whatever its shader.
    Object* material = lighttest::Make<FakeTexture>();
    GraphicsRecord::materialShaders[material] = other;
    Object* const existing = material;
    record.UpdateMaterial(material, 2);
    EXPECT_EQ(material, existing);
    EXPECT_EQ(GraphicsRecord::materialShaders[material], other);

    record.m_Shader = Ref<ShaderReferenceClass>(shader);
    record.UpdateMaterial(material, 2);
    EXPECT_EQ(material, existing);
    EXPECT_EQ(GraphicsRecord::materialShaders[material], shader);
    record.UpdateMaterial(material, 2);
    EXPECT_EQ(GraphicsRecord::materialsMade, 0);

    Object* none = nullptr;
    record.UpdateMaterial(none, 2);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(GraphicsRecord::materialShaders[none], shader);

    CoreLogCapture log;
    Object* refused = nullptr;
    record.UpdateMaterial(refused, 3);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(log.Count("This custom render path shader needs to have at least 3 passes."), 1u);
}

TEST_F(GraphicsSettingsTest, ALightFlagChangeRefreshesEveryLightOnce)
{
    Light* lights[] = {MakeLight("a"), MakeLight("b")};
    for (Light* light : lights)
    {
        light->GetWritableRenderData().m_DrawHalo = true;
        light->GetWritableRenderData().m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
        light->SetIntensity(2.0f);
    }
    const float gammaRed = lights[0]->GetRenderData().m_FinalColor.r;
    LightingRecord::haloUpdates = 0;

    settings->SetLightsUseLinearIntensity(false);
    settings->SetLightsUseColorTemperature(false);
    EXPECT_EQ(LightingRecord::haloUpdates, 0);

    settings->SetLightsUseLinearIntensity(true);
    EXPECT_EQ(LightingRecord::haloUpdates, 2);
    EXPECT_NE(lights[0]->GetRenderData().m_FinalColor.r, gammaRed);
    settings->SetLightsUseColorTemperature(true);
    EXPECT_EQ(LightingRecord::haloUpdates, 4);
}

TEST_F(GraphicsSettingsTest, DataWithoutLightFlagsLeavesBothOff)
{
    GraphicsSettings* source = Produce();
    source->SetLightsUseLinearIntensity(true);
    source->SetLightsUseColorTemperature(true);
    MakeLight("light")->GetWritableRenderData().m_DrawHalo = true;
    for (uint16_t version : {uint16_t(10), uint16_t(11)})
    {
        LightingRecord::haloUpdates = 0;
        convertingtest::StoredObject stored;
        GenerateTypeTree(*source, stored.tree);
        stored.tree.Node(stored.tree.Root()).version = version;
        ASSERT_TRUE(WriteObjectToMemory(*source, stored.bytes));
        GraphicsSettings* read = Produce();
        convertingtest::OpenedReader opened(stored);
        read->ReadSerializedConverting(opened.reader);
        ASSERT_FALSE(opened.reader.HasError());
        EXPECT_EQ(read->GetLightsUseLinearIntensity(), version > 10) << version;
        EXPECT_EQ(read->GetLightsUseColorTemperature(), version > 10) << version;
        // The old data refreshes no light; each flag read with a new value refreshes them once.
        EXPECT_EQ(LightingRecord::haloUpdates, version > 10 ? 2 : 0) << version;
    }
}

TEST_F(GraphicsSettingsTest, DefinesAreThoseOfTheDevicesPlatformOnceGraphicsStart)
{
    settings->GetShaderDefinesPerShaderCompiler().push_back(PlatformShaderDefines{9, {0xFFFFFFFFu, 0, 0}});
    settings->GetShaderDefinesPerShaderCompiler().push_back(PlatformShaderDefines{21, {0x4, 0x0, 0x80000000u}});
    settings->GetShaderDefinesPerShaderCompiler().push_back(PlatformShaderDefines{21, {0x1, 0x1, 0x1}});
    settings->ApplySettings();
    for (int32_t define = 0; define < 32; ++define)
        EXPECT_FALSE(settings->HasShaderDefine(0, define)) << define;

    GfxDevice* device = CreateNullGfxDevice();
    SetBackendGfxDevice(device);
    settings->ApplySettings();
    SetBackendGfxDevice(nullptr);
    delete device;
    EXPECT_TRUE(settings->HasShaderDefine(0, 2));
    EXPECT_FALSE(settings->HasShaderDefine(0, 0));
    EXPECT_TRUE(settings->HasShaderDefine(2, 31));
    EXPECT_EQ(settings->GetCurrentShaderDefines().shaderPlatform, 21);
}

TEST_F(GraphicsSettingsTest, PreloadedCollectionsWarmUpInOrderSkippingWhatDoesNotResolve)
{
    FakeTexture* first = lighttest::Make<FakeTexture>();
    FakeTexture* second = lighttest::Make<FakeTexture>();
    auto& preloaded = settings->GetPreloadedShaders();
    preloaded.push_back(Ref<ShaderVariantCollectionReferenceClass>(second));
    preloaded.push_back(PPtr<ShaderVariantCollectionReferenceClass>());
    preloaded.push_back(PPtr<ShaderVariantCollectionReferenceClass>::FromInstanceID(123456));
    preloaded.push_back(Ref<ShaderVariantCollectionReferenceClass>(first));
    settings->WarmUpPreloadedShaders();
    EXPECT_EQ(GraphicsRecord::warmedUp, (std::vector<Object*>{second, first}));
}

TEST_F(GraphicsSettingsTest, ReplacingThePipelineCleansUpWhileTheOldAssetResolves)
{
    FakeTexture* pipeline = lighttest::Make<FakeTexture>();
    settings->SetRenderPipeline(Ref<MonoBehaviourReferenceClass>(pipeline));
    EXPECT_EQ(GraphicsRecord::pipelineCleanups, 0);
    settings->SetRenderPipeline(Ref<MonoBehaviourReferenceClass>(pipeline));
    EXPECT_EQ(GraphicsRecord::pipelineCleanups, 1);
    settings->SetRenderPipeline(PPtr<MonoBehaviourReferenceClass>::FromInstanceID(123456));
    EXPECT_EQ(GraphicsRecord::pipelineCleanups, 2);
    settings->SetRenderPipeline(PPtr<MonoBehaviourReferenceClass>());
    EXPECT_EQ(GraphicsRecord::pipelineCleanups, 2);
    EXPECT_TRUE(settings->GetRenderPipeline().IsNull());
}

TEST_F(GraphicsSettingsTest, ResetFromCodeForgetsPreloadedCollectionsAndKeepsShaders)
{
    settings->GetAlwaysIncludedShaders().push_back(PPtr<ShaderReferenceClass>::FromInstanceID(5));
    settings->GetPreloadedShaders().push_back(PPtr<ShaderVariantCollectionReferenceClass>::FromInstanceID(6));
    BuiltinShaderSettings& halo = settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo);
    halo.m_Mode = 0;
    halo.m_Shader = PPtr<ShaderReferenceClass>::FromInstanceID(7);
    settings->GetTierSettings(1).useHDR = true;
    settings->m_TransparencySortMode = 2;
    settings->SetLightsUseLinearIntensity(true);

    settings->ResetWithUserCallback();
    EXPECT_EQ(settings->GetAlwaysIncludedShaders().size(), 1u);
    EXPECT_TRUE(settings->GetPreloadedShaders().empty());
    EXPECT_GE(settings->GetPreloadedShaders().capacity(), 1u);
    EXPECT_EQ(halo.m_Mode, 1);
    EXPECT_EQ(halo.m_Shader.GetInstanceID(), 7);
    EXPECT_FALSE(settings->GetTierSettings(1).useHDR);
    EXPECT_EQ(settings->m_TransparencySortMode, 0);
    EXPECT_EQ(settings->m_TransparencySortAxis.z, 1.0f);
    EXPECT_FALSE(settings->GetLightsUseLinearIntensity());
}

TEST_F(GraphicsSettingsTest, AStoredObjectReadsAndWritesBackByteForByte)
{
    const StoredBytes stored = VersionTwelveFixture();
    ASSERT_TRUE(ReadObjectFromMemory(*settings, stored.bytes, 0));
    EXPECT_EQ(settings->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader.GetInstanceID(), 77);
    EXPECT_EQ(settings->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferred).m_Mode, 0);
    EXPECT_EQ(settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Mode, 1);
    EXPECT_EQ(settings->GetAlwaysIncludedShaders().size(), 2u);
    EXPECT_EQ(settings->GetPreloadedShaders()[0].GetInstanceID(), 9);
    EXPECT_EQ(settings->GetSpritesDefaultMaterial(false).GetInstanceID(), 11);
    EXPECT_TRUE(settings->GetSpritesDefaultMaterial(true).IsNull());
    EXPECT_EQ(settings->m_TransparencySortMode, 3);
    EXPECT_EQ(settings->m_TransparencySortAxis.y, 1.0f);
    EXPECT_TRUE(settings->GetTierSettings(0).useCascadedShadowMaps);
    EXPECT_FALSE(settings->GetTierSettings(0).prefer32BitShadowMaps);
    EXPECT_TRUE(settings->GetTierSettings(0).useHDR);
    EXPECT_EQ(settings->GetTierSettings(2).renderingPath, 3);
    ASSERT_EQ(settings->GetShaderDefinesPerShaderCompiler().size(), 2u);
    EXPECT_EQ(settings->GetShaderDefinesPerShaderCompiler()[1].defines[0], 0x80000000u);
    EXPECT_TRUE(settings->GetLightsUseLinearIntensity());
    EXPECT_FALSE(settings->GetLightsUseColorTemperature());

    dynamic_array<uint8_t> written(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*settings, written, 0));
    ASSERT_EQ(written.size(), stored.bytes.size());
    EXPECT_EQ(std::memcmp(written.data(), stored.bytes.data(), written.size()), 0);

    // One more defines entry takes 28 bytes.
    settings->GetShaderDefinesPerShaderCompiler().push_back(PlatformShaderDefines{});
    ASSERT_TRUE(WriteObjectToMemory(*settings, written, 0));
    EXPECT_EQ(written.size(), stored.bytes.size() + 28);
}

TEST_F(GraphicsSettingsTest, CountsTheBytesCannotHoldAreRefused)
{
    const StoredBytes good = VersionTwelveFixture();
    // The defines count follows the tiers; each bit set's count follows its platform.
    const uint32_t definesCount = good.bytes.size() - 2 - 2 * 28 - 4;
    const uint32_t firstBitsCount = definesCount + 4 + 4;
    struct Case
    {
        uint32_t offset;
        uint32_t value;
    };
    for (const Case& c : {Case{definesCount, 0x7FFFFFFFu}, Case{firstBitsCount, 0x10000000u}})
    {
        StoredBytes damaged = good;
        std::memcpy(damaged.bytes.data() + c.offset, &c.value, sizeof(c.value));
        GraphicsSettings* read = Produce();
        CoreLogCapture log;
        EXPECT_FALSE(ReadObjectFromMemory(*read, damaged.bytes, 0)) << c.offset;
        EXPECT_LE(read->GetShaderDefinesPerShaderCompiler().size(), 2u);
    }

    // A stored set of another length is consumed and leaves the bits alone.
    StoredBytes twoWords;
    const uint32_t prefix = definesCount + 4 + 4;
    for (uint32_t i = 0; i < prefix; ++i)
        twoWords.bytes.push_back(good.bytes[i]);
    twoWords.Put(uint32_t(2));
    twoWords.Put(uint32_t(0xAA));
    twoWords.Put(uint32_t(0xBB));
    for (uint32_t i = prefix + 8; i < good.bytes.size(); ++i)
        twoWords.bytes.push_back(good.bytes[i]);
    GraphicsSettings* read = Produce();
    ASSERT_TRUE(ReadObjectFromMemory(*read, twoWords.bytes, 0));
    ASSERT_EQ(read->GetShaderDefinesPerShaderCompiler().size(), 2u);
    EXPECT_EQ(read->GetShaderDefinesPerShaderCompiler()[0].defines[0], 0u);
    EXPECT_EQ(read->GetShaderDefinesPerShaderCompiler()[0].defines[1], 0x2u);
    EXPECT_TRUE(read->GetLightsUseLinearIntensity());
}

TEST_F(GraphicsSettingsTest, TheRemapperVisitsEveryReference)
{
    struct Shift : RemapFunctor
    {
        InstanceID Remap(InstanceID id, uint32_t) override
        {
            seen.push_back(id);
            return id + 1000;
        }
        std::vector<InstanceID> seen;
    };
    const StoredBytes stored = VersionTwelveFixture();
    ASSERT_TRUE(ReadObjectFromMemory(*settings, stored.bytes, 0));
    Shift shift;
    ReferenceRemapper remapper(0, true);
    remapper.SetFunctor(&shift);
    settings->RemapReferences(remapper);
    // Eight shader records, two always-included shaders, one collection, the material and the pipeline.
    EXPECT_EQ(shift.seen, (std::vector<InstanceID>{77, 0, 0, 0, 0, 0, 0, 0, 5, 6, 9, 11, 0}));
    EXPECT_EQ(settings->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader.GetInstanceID(), 1077);
    EXPECT_EQ(settings->GetPreloadedShaders()[0].GetInstanceID(), 1009);
    EXPECT_EQ(settings->GetRenderPipeline().GetInstanceID(), 1000);
}

TEST_F(GraphicsSettingsTest, TheTypeTreeNamesTheStoredClasses)
{
    TypeTree tree(kLabelTypeTree);
    GenerateTypeTree(*settings, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(tree.Node(root).version, 12);
    struct Case
    {
        const char* path;
        const char* typeName;
    };
    const Case cases[] = {
        {"m_Deferred.m_Shader", "PPtr<Shader>"},
        {"m_PreloadedShaders.Array.data", "PPtr<ShaderVariantCollection>"},
        {"m_SpritesDefaultMaterial", "PPtr<Material>"},
        {"m_CustomRenderPipeline", "PPtr<MonoBehaviour>"},
        {"m_TierSettings_Tier2", "TierGraphicsSettings"},
        {"m_ShaderDefinesPerShaderCompiler.Array.data.defines_Tier3", "fixed_bitset"},
        {"m_ShaderDefinesPerShaderCompiler.Array.data.defines_Tier3.Array.data", "unsigned int"},
    };
    for (const Case& c : cases)
    {
        const TypeTreeIterator node = root.FindByPath(c.path);
        ASSERT_TRUE(node) << c.path;
        EXPECT_STREQ(node.TypeName(), c.typeName) << c.path;
    }
    EXPECT_NE(tree.Node(root.FindByPath("m_TransparencySortAxis")).metaFlag & 0x200000u, 0u);
    EXPECT_STREQ(root.FirstChild().LastSibling().Name(), "m_LightsUseColorTemperature");
}
