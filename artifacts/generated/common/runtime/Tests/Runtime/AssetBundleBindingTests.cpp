// VeltoEngine.AssetBundle's, its requests' and VeltoEngine.AssetBundleManifest's bindings over the real
// runtime.

#include "Runtime/Files/Archive/ArchiveRedirectBackend.h"
#include "Runtime/Loading/AssetBundles/AssetBundle.h"
#include "Runtime/Loading/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Loading/AssetBundles/AssetBundleUnload.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/Tests/BundleTestSupport.h"
#include "Runtime/Mono/ManagedDomainCallbacks.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/TestFiles.h"
#include "artifacts/generated/common/runtime/Tests/Support/BindingWorldTest.h"

#include <cstring>

using namespace bindingtest;

namespace
{
constexpr const char* kNullReference = "System.NullReferenceException: ";

class AssetBundleBindings : public BindingWorldTest
{
protected:
    void TearDown() override
    {
        UnloadAllAssetBundles(true);
        GetPreloadManager().WaitForAllOperations();
        DestroyArchiveRedirectBackend();
        BindingWorldTest::TearDown();
    }

    static loadingtest::BundleSpec Spec()
    {
        loadingtest::BundleSpec spec;
        spec.firstFile = "CAB-script";
        spec.bundleName = "script";
        // Container names only: the asset objects are not needed for the names.
        spec.assets = {{"assets/b.png", 3, 28, 2, {}}, {"assets/a.png", 2, 28, 1, {}}};
        return spec;
    }

    MonoString* WriteBundle(const loadingtest::BundleSpec& spec)
    {
        loadingtest::BuiltBundle built = loadingtest::BuildBundleArchive(spec);
        std::string path = scratch.Join("script.bundle");
        EXPECT_TRUE(WriteFileBytes(path, built.archive.data(), built.archive.size()));
        return CreateManagedString(path.c_str());
    }

    ScratchDirectory scratch;
};
} // namespace

TEST_F(AssetBundleBindings, EveryInstanceEntryRaisesNullReferenceForAReleasedWrapper)
{
    auto* bundle = Produce<AssetBundle>();
    auto* manifest = Produce<AssetBundleManifest>();
    MonoObject* bundleWrapper = WrapperOf(bundle);
    MonoObject* manifestWrapper = WrapperOf(manifest);
    ASSERT_NE(bundleWrapper, nullptr);
    ASSERT_NE(manifestWrapper, nullptr);
    DeleteObjectNow(bundle);
    DeleteObjectNow(manifest);
    std::string expected;
    for (int i = 0; i < 15; ++i)
        expected += std::string(kNullReference) + " | ";
    EXPECT_EQ(RunScript("AssetBundleCases", "OnReleased", {bundleWrapper, manifestWrapper}), expected + "null");
    // Null references: the runtime's own check of an instance call may come first, with its own text.
    std::string onNull = RunScript("AssetBundleCases", "OnReleased", {nullptr, nullptr});
    size_t raised = 0;
    for (size_t at = onNull.find(kNullReference); at != std::string::npos; at = onNull.find(kNullReference, at + 1))
        ++raised;
    EXPECT_EQ(raised, 15u) << onNull;
    EXPECT_EQ(RunScript("AssetBundleCases", "NullAnswers", {bundleWrapper}), "null | null | null | null | null");
}

TEST_F(AssetBundleBindings, RequestsWithoutAnOperationRaiseGetRef)
{
    const std::string getRef = "System.NullReferenceException: GetRef";
    EXPECT_EQ(RunScript("AssetBundleCases", "EmptyRequests"),
              getRef + " | " + getRef + " | " + getRef + " | " + getRef);
}

TEST_F(AssetBundleBindings, AFileBundleAnswersItsNamesAndUnloads)
{
    MonoString* path = WriteBundle(Spec());
    CoreLogCapture capture;
    EXPECT_EQ(RunScript("AssetBundleCases", "FromFile", {path}),
              "[assets/a.png,assets/b.png] [] contains 1 twice:null 0");
    EXPECT_TRUE(capture.Contains("another AssetBundle with the same files is already loaded."));
}

TEST_F(AssetBundleBindings, ARequestsBundleWaitsForItsIntegration)
{
    MonoString* path = WriteBundle(Spec());
    EXPECT_EQ(RunScript("AssetBundleCases", "FromFileAsync", {path}), "loaded null 0");
}

TEST_F(AssetBundleBindings, AMemoryBundleLoadsFromTheArrayBytes)
{
    loadingtest::BuiltBundle built = loadingtest::BuildBundleArchive(Spec());
    MonoArray* bytes = CreateManagedArray(GetCorlibClasses().byte, 1, uint32_t(built.archive.size()));
    std::memcpy(ManagedArrayFirstElementAddress(bytes), built.archive.data(), built.archive.size());
    EXPECT_EQ(RunScript("AssetBundleCases", "FromMemory", {bytes}), "[assets/a.png,assets/b.png]");
}

TEST_F(AssetBundleBindings, AStreamedSceneBundleRefusesTheNameBasedLoads)
{
    auto* bundle = Produce<AssetBundle>();
    bundle->m_IsStreamedSceneAssetBundle = true;
    const std::string refused = "System.InvalidOperationException: This method cannot be used on a streamed scene "
                                "AssetBundle.";
    EXPECT_EQ(RunScript("AssetBundleCases", "StreamedScene", {WrapperOf(bundle)}),
              refused + " | " + refused + " | true | null");
}

TEST_F(AssetBundleBindings, TheManifestAnswersThroughItsFiveEntries)
{
    auto* manifest = Produce<AssetBundleManifest>();
    manifest->m_AssetBundleNames = {{0, SharedString("b")}, {1, SharedString("a")}, {2, SharedString("c")}};
    AssetBundleInfo a;
    a.AssetBundleDependencies = {2, 0};
    AssetBundleInfo b;
    b.AssetBundleHash.u.bytes[0] = 0xab;
    b.AssetBundleHash.u.bytes[15] = 0x01;
    b.AssetBundleDependencies = {2};
    manifest->m_AssetBundleInfos = {{0, b}, {1, a}};
    CoreLogCapture capture;
    EXPECT_EQ(RunScript("AssetBundleCases", "Manifest", {WrapperOf(manifest)}),
              "[a,b,c] [b,c] [b,c] ab000000000000000000000000000001 00000000000000000000000000000000");
    EXPECT_TRUE(capture.Contains("AssetBundle with name \"missing\" doesn't exist in the AssetBundleManifest."));
}
