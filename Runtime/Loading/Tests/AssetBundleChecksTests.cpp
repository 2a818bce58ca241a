#include "Runtime/Loading/AssetBundles/AssetBundle.h"
#include "Runtime/Loading/AssetBundles/AssetBundleChecks.h"
#include "Runtime/Loading/Tests/LoadingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace loadingtest;

namespace
{
const char* const kScriptsMessage = "The AssetBundle 'b' could not be loaded because it references scripts that are "
                                    "not compatible with the currently loaded ones. Rebuild the AssetBundle to fix "
                                    "this error.";
const char* const kClassesMessage = "The AssetBundle 'b' could not be loaded because it contains run-time classes of "
                                    "incompatible version. Rebuild the AssetBundle to fix this error.";

Hash128 HashOf(uint8_t first)
{
    Hash128 hash;
    hash.u.bytes[0] = first;
    hash.u.bytes[15] = 0x5A;
    return hash;
}

TEST(AssetBundleArchiveNames, MountPrefixesKeepBundleNamesAndShortenBuildPlayerNames)
{
    struct Case
    {
        const char* name;
        const char* prefix;
        bool isDataFile;
    };
    const Case cases[] = {
        {"CAB-x", "CAB-x/", true},
        {"CustomAssetBundle1", "CustomAssetBundle1/", true},
        {"CABinet/file", "CABinet/file/", true},
        {"BuildPlayer-Castle.sharedAssets", "BuildPlayer-Castle/", true},
        {"BuildPlayer-Levels/Castle.sharedAssets", "Castle/", true},
        {"BuildPlayerX", "BuildPlayerX/", false},
        {"cab-x", "", false},
        {"data/CAB-x", "", false},
        {"level0", "", false},
        {"", "", false},
    };
    for (const Case& test : cases)
    {
        EXPECT_STREQ(MountPrefixForArchive(test.name).c_str(), test.prefix) << test.name;
        EXPECT_EQ(ArchiveMountBase(test.name), EngineString(("archive:/" + std::string(test.prefix)).c_str()));
        EXPECT_EQ(IsBundleDataFileName(test.name), test.isDataFile) << test.name;
    }
}

class AssetBundleChecksTest : public LoadingTest
{
protected:
    struct TypeEntry
    {
        int32_t typeID;
        Hash128 storedHash;
        Hash128 scriptID = Hash128();
    };

    EngineString WriteFile(const std::vector<TypeEntry>& types, bool typeTrees)
    {
        AssetFileWriter writer;
        writer.hasTypeTrees = typeTrees;
        for (const TypeEntry& type : types)
        {
            int32_t index = writer.AddType(type.typeID);
            writer.types[index].oldTypeHash = type.storedHash;
            writer.types[index].scriptID = type.scriptID;
            writer.AddObject(index + 1, index, std::vector<uint8_t>(4, 0));
        }
        return Write("file" + std::to_string(++m_Files), writer);
    }

    // The check's answer, and its message (unchanged from "untouched" on success).
    std::pair<bool, std::string> Check(const EngineString& path)
    {
        EngineString message("untouched");
        bool passed = CheckTypeHashes(path, "b", message);
        return {passed, message.c_str()};
    }

    FakeBuildSettings settings;

private:
    int m_Files = 0;
};

TEST_F(AssetBundleChecksTest, TypeHashesMustMatchTheBuildsUnlessTheFileStoresItsTypeTrees)
{
    const Hash128 zero;
    const Hash128 script = HashOf(0x33);
    struct Case
    {
        const char* what;
        std::vector<TypeEntry> types;
        bool typeTrees;
        bool holdHashes;
        bool passes;
        const char* message;
    };
    const Case cases[] = {
        {"no type entries", {}, false, true, true, "untouched"},
        {"type trees, every hash differing",
         {{kTestAssetTypeID, HashOf(9)}, {kMonoBehaviourTypeID, HashOf(8), script}},
         true,
         true,
         true,
         "untouched"},
        {"zero hashes, none held",
         {{kTestAssetTypeID, zero}, {kMonoBehaviourTypeID, zero, script}},
         false,
         false,
         true,
         "untouched"},
        {"zero hash, one held", {{kTestAssetTypeID, zero}}, false, true, false, kClassesMessage},
        {"matching hashes", {{kTestAssetTypeID, HashOf(1)}, {kMeshTypeID, HashOf(2)}}, false, true, true, "untouched"},
        {"a class absent from the build with a hash",
         {{kTexture2DTypeID, HashOf(3)}},
         false,
         true,
         false,
         kClassesMessage},
        {"a script absent from the build with a hash",
         {{kMonoBehaviourTypeID, HashOf(4), script}},
         false,
         true,
         false,
         kScriptsMessage},
        {"a script absent from the build without a hash",
         {{kMonoBehaviourTypeID, zero, script}},
         false,
         true,
         true,
         "untouched"},
        {"a matching script", {{kMonoBehaviourTypeID, HashOf(5), HashOf(0x44)}}, false, true, true, "untouched"},
        // The first differing entry decides the message.
        {"a script after a sound class",
         {{kTestAssetTypeID, HashOf(1)}, {kMonoBehaviourTypeID, HashOf(6), script}, {kTexture2DTypeID, HashOf(7)}},
         false,
         true,
         false,
         kScriptsMessage},
    };
    for (const Case& test : cases)
    {
        settings.classHashes.clear();
        settings.scripts.clear();
        if (test.holdHashes)
        {
            settings.classHashes[kTestAssetTypeID] = HashOf(1);
            settings.classHashes[kMeshTypeID] = HashOf(2);
            settings.scripts[HashOf(0x44)] = HashOf(5);
        }
        EngineString path = WriteFile(test.types, test.typeTrees);
        EXPECT_EQ(Check(path), std::make_pair(test.passes, std::string(test.message))) << test.what;
    }
}

TEST_F(AssetBundleChecksTest, AFileThatCannotBeReadFailsTheCheck)
{
    std::pair<bool, std::string> result = Check(EngineString(scratch.Join("missing").c_str()));
    EXPECT_FALSE(result.first);
    EXPECT_NE(result.second, "untouched");
    EXPECT_FALSE(result.second.empty());
}

TEST_F(AssetBundleChecksTest, OnlyABundleMarkedForThisRuntimePassesTheCompatibilityCheck)
{
    AssetBundle* bundle = Make<AssetBundle>();
    EngineString message("untouched");
    EXPECT_TRUE(CheckRuntimeCompatibility(*bundle, "b", message));
    EXPECT_TRUE(message.empty());

    // What a load that finds no bundle object makes: marked 0.
    bundle->m_RuntimeCompatibility = 0;
    EXPECT_FALSE(CheckRuntimeCompatibility(*bundle, "b", message));
    EXPECT_STREQ(message.c_str(), "The AssetBundle 'b' could not be loaded because it is not compatible with this "
                                  "newer version of the Velto runtime. Rebuild the AssetBundle to fix this error.");
}
} // namespace
