#include "Runtime/Loading/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"
#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/StoredBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace loadingtest;

namespace
{
struct Bundle
{
    int32_t index;
    const char* name;
    std::vector<int32_t> dependencies;
    bool withInfo = true;
};

class AssetBundleManifestTest : public LoadingTest
{
protected:
    AssetBundleManifest* Make(const std::vector<Bundle>& bundles)
    {
        auto* manifest = LoadingTest::Make<AssetBundleManifest>();
        for (const Bundle& bundle : bundles)
        {
            manifest->m_AssetBundleNames.push_back({bundle.index, SharedString(bundle.name)});
            if (!bundle.withInfo)
                continue;
            AssetBundleInfo info;
            info.AssetBundleHash.u.bytes[0] = uint8_t(bundle.index + 1);
            info.AssetBundleDependencies.assign(bundle.dependencies.begin(), bundle.dependencies.end());
            manifest->m_AssetBundleInfos.push_back({bundle.index, info});
        }
        return manifest;
    }

    static std::vector<std::string> Strings(const AssetBundleManifest::NameList& names)
    {
        std::vector<std::string> strings;
        for (const EngineString& name : names)
            strings.emplace_back(name.c_str(), name.size());
        return strings;
    }
    using Names = std::vector<std::string>;
};
} // namespace

TEST_F(AssetBundleManifestTest, TheClassFillsItsRowAndHidesItself)
{
    EXPECT_EQ(AssetBundleManifest::s_Type.persistentTypeID, 290);
    EXPECT_STREQ(AssetBundleManifest::s_Type.base->name, "NamedObject");
    EXPECT_EQ(Make({})->GetHideFlags(), 61u);
}

TEST_F(AssetBundleManifestTest, NamesComeSortedByBytesAndAreFoundOnlyThroughTheLoweredSlashedQuery)
{
    AssetBundleManifest* manifest = Make({{0, "b", {}},
                                          {1, "a", {}},
                                          {2, "c", {}},
                                          {3, "foo/bar", {}},
                                          {4, "Foo/Bar", {}},
                                          {5, "ab", {}},
                                          {6, "foo/bar", {}}});
    AssetBundleManifest::NameList names;
    manifest->GetAllAssetBundles(names);
    EXPECT_EQ(Strings(names), (Names{"Foo/Bar", "a", "ab", "b", "c", "foo/bar", "foo/bar"}));

    EXPECT_EQ(manifest->GetAssetBundleIndex(EngineString("Foo\\Bar")), 3);
    EXPECT_EQ(manifest->GetAssetBundleHash(EngineString("Foo\\Bar")).u.bytes[0], 4);
    // The stored capitals are never matched: the query is lowered first.
    CoreLogCapture capture;
    EXPECT_EQ(manifest->GetAssetBundleIndex(EngineString("Foo/Bar")), 3);
    EXPECT_EQ(manifest->GetAssetBundleIndex(EngineString("FOO")), -1);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(AssetBundleManifestTest, AnUnknownNameWarnsOnceAndGivesSixteenZeroBytesAndEmptyLists)
{
    AssetBundleManifest* manifest = Make({{0, "a", {1}}, {1, "b", {}}});
    CoreLogCapture capture;
    Hash128 hash = manifest->GetAssetBundleHash(EngineString("Missing"));
    EXPECT_EQ(hash, Hash128());
    EXPECT_EQ(capture.Count("AssetBundle with name \"Missing\" doesn't exist in the AssetBundleManifest."), 1u);
    AssetBundleManifest::NameList names{EngineString("stale")};
    manifest->GetDirectDependencies(EngineString("missing"), names);
    EXPECT_TRUE(names.empty());
    names.push_back(EngineString("stale"));
    EXPECT_EQ(manifest->GetAllDependencies(EngineString("missing"), names), -1);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST_F(AssetBundleManifestTest, AllDependenciesFollowEveryLinkOnceAndStopAtCycles)
{
    AssetBundleManifest* manifest =
        Make({{0, "zero", {1}}, {1, "one", {2}}, {2, "two", {0}}, {3, "three", {}}, {4, "four", {3, 3}}});
    AssetBundleManifest::NameList names;
    EXPECT_EQ(manifest->GetAllDependencies(EngineString("zero"), names), 0);
    EXPECT_EQ(Strings(names), (Names{"one", "two"}));
    manifest->GetAllDependencies(EngineString("three"), names);
    EXPECT_TRUE(names.empty());

    manifest->GetDirectDependencies(EngineString("four"), names);
    EXPECT_EQ(Strings(names), (Names{"three", "three"}));
    manifest->GetAllDependencies(EngineString("four"), names);
    EXPECT_EQ(Strings(names), (Names{"three"}));
}

TEST_F(AssetBundleManifestTest, ALongChainIsWalkedWithoutRecursion)
{
    std::vector<Bundle> chain;
    std::vector<std::string> texts(20000);
    for (int32_t i = 0; i < 20000; ++i)
    {
        texts[i] = "b" + std::to_string(i);
        chain.push_back({i, texts[i].c_str(), i + 1 < 20000 ? std::vector<int32_t>{i + 1} : std::vector<int32_t>{}});
    }
    AssetBundleManifest* manifest = Make(chain);
    AssetBundleManifest::NameList names;
    EXPECT_EQ(manifest->GetAllDependencies(EngineString("b0"), names), 0);
    EXPECT_EQ(names.size(), 19999u);
}

TEST_F(AssetBundleManifestTest, FindOrInsertAddsTheEntriesItLooksFor)
{
    // "b" has a name but no info; bundle 0 depends on 7, which has no name; variant 9 has no name either.
    AssetBundleManifest* manifest = Make({{0, "a", {7}}, {1, "b", {}, false}});
    manifest->m_AssetBundlesWithVariant = {9, 0};

    CoreLogCapture capture;
    EXPECT_EQ(manifest->GetAssetBundleHash(EngineString("b")), Hash128());
    EXPECT_TRUE(capture.Lines().empty());
    ASSERT_EQ(manifest->m_AssetBundleInfos.size(), 2u);
    EXPECT_EQ(manifest->m_AssetBundleInfos[1].first, 1);

    AssetBundleManifest::NameList names;
    manifest->GetAllDependencies(EngineString("b"), names);
    EXPECT_TRUE(names.empty());
    manifest->GetDirectDependencies(EngineString("a"), names);
    EXPECT_EQ(Strings(names), (Names{""}));
    manifest->GetAllAssetBundlesWithVariant(names);
    EXPECT_EQ(Strings(names), (Names{"", "a"}));
    manifest->GetAllAssetBundles(names);
    EXPECT_EQ(Strings(names), (Names{"", "", "a", "b"}));
}

TEST_F(AssetBundleManifestTest, TheDirectFormRoundTripsInStoredOrderWithPaddedNames)
{
    AssetBundleManifest* manifest = Make({{0, "hello", {2, 1}}, {2, "ab", {}}});
    manifest->m_AssetBundlesWithVariant = {2, 0};
    manifest->SetName("m");
    dynamic_array<uint8_t> buffer(kLabelTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*manifest, buffer, 0));

    StoredBytes expected;
    expected.String("m").Int(2).Int(0).String("hello").Int(2).String("ab").Int(2).Int(2).Int(0).Int(2).Int(0);
    std::vector<uint8_t> hash0(16, 0), hash2(16, 0);
    hash0[0] = 1;
    hash2[0] = 3;
    expected.bytes.insert(expected.bytes.end(), hash0.begin(), hash0.end());
    expected.Int(2).Int(2).Int(1).Int(2);
    expected.bytes.insert(expected.bytes.end(), hash2.begin(), hash2.end());
    expected.Int(0);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.end()), expected.bytes);

    auto* copy = LoadingTest::Make<AssetBundleManifest>();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, buffer, 0));
    ASSERT_EQ(copy->m_AssetBundleNames.size(), 2u);
    EXPECT_STREQ(copy->m_AssetBundleNames[0].second.c_str(), "hello");
    EXPECT_EQ(copy->m_AssetBundleNames[1].first, 2);
    EXPECT_EQ(std::vector<int32_t>(copy->m_AssetBundlesWithVariant.begin(), copy->m_AssetBundlesWithVariant.end()),
              (std::vector<int32_t>{2, 0}));
    ASSERT_EQ(copy->m_AssetBundleInfos.size(), 2u);
    EXPECT_EQ(copy->m_AssetBundleInfos[0].second.AssetBundleHash.u.bytes[0], 1);
    EXPECT_EQ(std::vector<int32_t>(copy->m_AssetBundleInfos[0].second.AssetBundleDependencies.begin(),
                                   copy->m_AssetBundleInfos[0].second.AssetBundleDependencies.end()),
              (std::vector<int32_t>{2, 1}));
}
