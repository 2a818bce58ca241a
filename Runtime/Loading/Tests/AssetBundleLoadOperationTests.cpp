#include "Runtime/Core/Paths/PathUtilities.h"
#include "Runtime/Core/Utility/Crc32.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/VirtualFileSystem.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/Tests/BundleLoadTest.h"
#include "Runtime/Objects/PPtr.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace loadingtest;

namespace
{
const BundleSpec kTwoTextures = []
{
    BundleSpec spec;
    spec.assets = {{"assets/a.png", 2, 28, 11}, {"assets/b.png", 3, 28, 22}};
    return spec;
}();

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%x", value);
    return text;
}

using AssetBundleLoadOperationTest = BundleLoadTest;
} // namespace

TEST_F(AssetBundleLoadOperationTest, EachErrorCodeHasItsMessageAndTheFirstErrorWins)
{
    const char* const expected[] = {
        "",
        "Cancelled loading AssetBundle 'x'.",
        "AssetBundle 'x' has invalid crc!",
        "Failed to initialize cache for the AssetBundle 'x'.",
        "The 'x' file is not a valid AssetBundle.",
        "The AssetBundle 'x' can't be loaded because it doesn't have serialized data.",
        "The AssetBundle 'x' can't be loaded because it was not built with the right version or build target.",
        "The AssetBundle 'x' can't be loaded because another AssetBundle with the same files is already loaded.",
        "Failed to read data for the AssetBundle 'x'.",
        "Failed to decompress data for the AssetBundle 'x'.",
        "The AssetBundle 'x' can't be loaded because of internal error.",
    };
    for (int32_t code = 0; code <= 10; ++code)
        EXPECT_STREQ(FormatAssetBundleLoadError(code, "x").c_str(), expected[code]) << code;

    auto* operation = VELTO_NEW(AssetBundleLoadFromFileOperation, kLabelDefault)(kLabelDefault);
    EXPECT_STREQ(operation->GetAssetBundleName().c_str(), "<no name>");
    EXPECT_FALSE(operation->IsDone());
    operation->SetError(kAssetBundleLoadErrorReadFailed, "own text");
    operation->SetError(kAssetBundleLoadErrorInvalidCRC);
    EXPECT_EQ(operation->GetErrorCode(), kAssetBundleLoadErrorReadFailed);
    EXPECT_STREQ(operation->GetErrorMessage().c_str(), "own text");
    EXPECT_TRUE(operation->IsDone());
    EXPECT_LT(operation->GetProgress(), 1.0f);
    operation->Release();
    operation->Release();
}

TEST_F(AssetBundleLoadOperationTest, AFileLoadsInPlaceRegistersItsBundleAndNamesItByTheBareFileName)
{
    BuiltBundle built = BuildBundleArchive(kTwoTextures);
    EngineString path = WriteBundle("bundle.velto3d", kTwoTextures);
    uint32_t crc = Crc32(built.uncompressed.data(), uint32_t(built.uncompressed.size()));

    AssetBundle* bundle = LoadFile(path, {crc});
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->m_ArchivePath.empty());
    EXPECT_NE(bundle->m_ArchiveStorage, nullptr);
    {
        ReadLockScope hold(manager->GetLock());
        EXPECT_EQ(manager->FindLoadedBundle("bundle"), bundle);
    }
    auto* texture = IdToObjectOfType<TestTexture>(AssetID("CAB-bundle", 3), true);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->value, 22);

    // A wrong CRC names both values in lower-case hex without leading zeros, and the bare file name.
    UnloadAssetBundleObjects(bundle, true);
    CoreLogCapture capture;
    int32_t code = 0;
    EXPECT_EQ(LoadFile(path, {0x0000abcd}, &code), nullptr);
    EXPECT_EQ(code, kAssetBundleLoadErrorInvalidCRC);
    EXPECT_TRUE(capture.Contains("CRC Mismatch. Provided abcd, calculated " + Hex(crc) +
                                 " from data. Will not load AssetBundle 'bundle.velto3d'"));
}

TEST_F(AssetBundleLoadOperationTest, AMissingFileGivesNoBundleNoCodeAndOnlyTheReadersLine)
{
    CoreLogCapture capture;
    int32_t code = -1;
    EngineString missing(scratch.Join("missing.bundle").c_str());
    EXPECT_EQ(LoadFile(missing, {}, &code), nullptr);
    EXPECT_EQ(code, kAssetBundleLoadErrorNone);
    std::vector<CapturedLogLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("Unable to open archive file: "), std::string::npos) << lines[0].text;
}

TEST_F(AssetBundleLoadOperationTest, TheSameFilesLoadedTwiceFailTheSecondLoadWithItsMessage)
{
    EngineString path = WriteBundle("twice", kTwoTextures);
    AssetBundle* first = LoadFile(path);
    ASSERT_NE(first, nullptr);
    CoreLogCapture capture;
    int32_t code = 0;
    EXPECT_EQ(LoadFile(path, {}, &code), nullptr);
    EXPECT_EQ(code, kAssetBundleLoadErrorDuplicateFiles);
    EXPECT_TRUE(capture.Contains("The AssetBundle 'twice' can't be loaded because another AssetBundle with the "
                                 "same files is already loaded."));
    // The first stays loaded and usable.
    EXPECT_NE(IdToObjectOfType<TestTexture>(AssetID("CAB-bundle", 2), true), nullptr);
}

TEST_F(AssetBundleLoadOperationTest, WithoutASerializedFileNodeInPlaceGivesCode5AndTheConverterCode4)
{
    BundleSpec spec = kTwoTextures;
    spec.serializedFlag = false;
    int32_t code = 0;
    EXPECT_EQ(LoadFile(WriteBundle("plain", spec), {}, &code), nullptr);
    EXPECT_EQ(code, kAssetBundleLoadErrorNoSerializedData);

    spec.kind = CompressionType::LZMA;
    spec.streamed = true;
    EXPECT_EQ(LoadFile(WriteBundle("streamed", spec), {}, &code), nullptr);
    EXPECT_EQ(code, kAssetBundleLoadErrorNotAnAssetBundle);
}

TEST_F(AssetBundleLoadOperationTest, ABundleObjectIsFoundAtLocalID1Or2AndWithoutOneLoadsOnlyUncheckedly)
{
    BundleSpec second = kTwoTextures;
    second.bundleLocalID = 2;
    second.assets = {{"assets/a.png", 5, 28, 1}};
    AssetBundle* bundle = LoadFile(WriteBundle("second", second));
    ASSERT_NE(bundle, nullptr);
    EXPECT_STREQ(bundle->m_AssetBundleName.c_str(), "bundle");
    UnloadAssetBundleObjects(bundle, true);

    BundleSpec none = kTwoTextures;
    none.withBundleObject = false;
    EngineString path = WriteBundle("none", none);
    CoreLogCapture capture;
    int32_t code = 0;
    EXPECT_EQ(LoadFile(path, {}, &code), nullptr);
    EXPECT_EQ(code, kAssetBundleLoadErrorIncompatibleVersion);
    EXPECT_TRUE(capture.Contains("The AssetBundle 'none' could not be loaded because it is not compatible with this "
                                 "newer version of the Velto runtime."));
    // The failed bundle's files left the store: an unchecked load finds them free.
    AssetBundle* made = LoadFile(path, {0, false});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_RuntimeCompatibility, 0u);
    EXPECT_TRUE(made->m_Container.empty());
}

TEST_F(AssetBundleLoadOperationTest, AStreamedFileIsConvertedIntoMemoryUnderItsFirstFileNameAndDeletedOnUnload)
{
    BundleSpec spec = kTwoTextures;
    spec.kind = CompressionType::LZMA;
    spec.streamed = true;
    BuiltBundle built = BuildBundleArchive(spec);
    uint32_t crc = Crc32(built.uncompressed.data(), uint32_t(built.uncompressed.size()));
    AssetBundle* bundle = LoadFile(WriteBundle("web", spec), {crc});
    ASSERT_NE(bundle, nullptr);
    std::string folder = bundle->m_ArchivePath.c_str();
    EXPECT_FALSE(bundle->m_IsCachedArchive);
    ASSERT_EQ(folder.size(), std::string("mem:/CAB-bundle").size() + 32) << folder;
    EXPECT_EQ(folder.compare(0, 15, "mem:/CAB-bundle"), 0) << folder;
    EXPECT_EQ(folder.find_first_not_of("0123456789abcdefABCDEF", 15), std::string::npos) << folder;
    EXPECT_TRUE(FileExists(AppendPathName(bundle->m_ArchivePath, EngineString("__data"))));
    EXPECT_EQ(IdToObjectOfType<TestTexture>(AssetID("CAB-bundle", 2), true)->value, 11);

    UnloadAssetBundleObjects(bundle, false);
    EXPECT_FALSE(DirectoryExists(EngineString(folder.c_str())));
}

TEST_F(AssetBundleLoadOperationTest, AMemoryBundleIsNamedMemoryAndAFailedDataStageIsDoneBelowFullProgress)
{
    BuiltBundle built = BuildBundleArchive(kTwoTextures);
    AssetBundle* bundle = LoadMemory(built.archive);
    ASSERT_NE(bundle, nullptr);
    UnloadAssetBundleObjects(bundle, true);

    CoreLogCapture capture;
    int32_t code = 0;
    EXPECT_EQ(LoadMemory(built.archive, 1, &code), nullptr);
    EXPECT_EQ(code, kAssetBundleLoadErrorInvalidCRC);
    EXPECT_TRUE(capture.Contains("Will not load AssetBundle 'Memory'"));

    // Bytes that are no archive fail in Feed; the operation reports done at once, below full progress.
    auto* operation = VELTO_NEW(AssetBundleLoadFromMemoryOperation, kLabelDefault)(kLabelDefault);
    ByteVector junk(64, 0x5a);
    operation->Retain();
    operation->LoadAsync(junk.data(), uint32_t(junk.size()));
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetErrorCode(), kAssetBundleLoadErrorDecompressFailed);
    EXPECT_LT(operation->GetProgress(), 1.0f);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ(operation->GetAssetBundleInstanceID(), 0);
    operation->Release();
    operation->Release();
}

TEST_F(AssetBundleLoadOperationTest, ACancelledLoadLogsNothing)
{
    EngineString path = WriteBundle("cancelled", kTwoTextures);
    auto* operation = VELTO_NEW(AssetBundleLoadFromFileOperation, kLabelDefault)(kLabelDefault);
    operation->SetPath(path);
    operation->Cancel();
    CoreLogCapture capture;
    operation->StartAsync();
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetAssetBundleInstanceID(), 0);
    EXPECT_TRUE(capture.Lines().empty());
    operation->Release();
}

TEST_F(AssetBundleLoadOperationTest, AnAsyncFileLoadIntegratesThroughThePreloadQueue)
{
    EngineString path = WriteBundle("async", kTwoTextures);
    auto* operation = VELTO_NEW(AssetBundleLoadFromFileOperation, kLabelDefault)(kLabelDefault);
    operation->SetPath(path);
    operation->StartAsync();
    while (!operation->IsDone())
        GetPreloadManager().UpdatePreloading();
    AssetBundle* bundle = GetLoadedAssetBundle(*operation);
    ASSERT_NE(bundle, nullptr);
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    operation->Release();
}

TEST(AssetBundleMemoryStorage, TheFolderNameKeepsOnlyPlainCharactersOfTheLastComponent)
{
    struct Case
    {
        const char* first;
        const char* folder;
    };
    for (Case test :
         {Case{"CAB-1234", "CAB-1234"}, Case{"../../etc/passwd", "passwd"}, Case{"a b\\c:d", "a_b_c_d"},
          Case{"x/..", "_"}, Case{"x/.", "_"}, Case{"dir/", "VeltoAssetBundle"}, Case{"v1.2_ok-name", "v1.2_ok-name"}})
        EXPECT_STREQ(MemoryStorageNameOf(EngineString(test.first)).c_str(), test.folder) << test.first;
}
