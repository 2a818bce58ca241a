#pragma once

// A loading test that loads bundle archives: the registry, the "archive:/" backend and a per-user cache
// folder inside the scratch folder (set before anything asks for the download cache).

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Files/Archive/ArchiveRedirectBackend.h"
#include "Runtime/Loading/AssetBundles/AssetBundle.h"
#include "Runtime/Loading/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Loading/AssetBundles/AssetBundleUnload.h"
#include "Runtime/Loading/Tests/BundleTestSupport.h"
#include "Runtime/Loading/Tests/LoadingTestSupport.h"
#include "Tests/Support/TestFiles.h"

#include <cstdlib>
#include <string>

namespace loadingtest
{
struct FileLoad
{
    uint32_t crc = 0;
    bool checks = true;
    uint64_t offset = 0;
};

class BundleLoadTest : public BundleRegistryTest
{
protected:
    void SetUp() override
    {
        setenv("XDG_CACHE_HOME", scratch.Join("cache-home").c_str(), 1);
        BundleRegistryTest::SetUp();
    }
    void TearDown() override
    {
        UnloadAllAssetBundles(true);
        DestroyArchiveRedirectBackend();
        BundleRegistryTest::TearDown();
    }

    EngineString WriteBundle(const std::string& name, const BundleSpec& spec)
    {
        BuiltBundle built = BuildBundleArchive(spec);
        std::string path = scratch.Join(name);
        EXPECT_TRUE(WriteFileBytes(path, built.archive.data(), built.archive.size()));
        return EngineString(path.c_str());
    }

    // The synchronous file load of the script entry point; error code and message of the operation.
    AssetBundle* LoadFile(const EngineString& path, FileLoad load = FileLoad(), int32_t* code = nullptr,
                          EngineString* message = nullptr)
    {
        auto* operation = VELTO_NEW(AssetBundleLoadFromFileOperation, kLabelTempAlloc)(kLabelTempAlloc);
        operation->SetExpectedCRC(load.crc);
        operation->SetPath(path);
        operation->SetOffset(load.offset);
        operation->SetCheckCompatibility(load.checks);
        operation->LoadNow();
        AssetBundle* bundle = GetLoadedAssetBundle(*operation);
        if (code != nullptr)
            *code = operation->GetErrorCode();
        if (message != nullptr)
            *message = operation->GetErrorMessage();
        operation->Release();
        return bundle;
    }

    AssetBundle* LoadMemory(const ByteVector& bytes, uint32_t crc = 0, int32_t* code = nullptr)
    {
        auto* operation = VELTO_NEW(AssetBundleLoadFromMemoryOperation, kLabelTempAlloc)(kLabelTempAlloc);
        operation->SetExpectedCRC(crc);
        operation->LoadNow(bytes.data(), uint32_t(bytes.size()));
        AssetBundle* bundle = GetLoadedAssetBundle(*operation);
        if (code != nullptr)
            *code = operation->GetErrorCode();
        operation->Release();
        return bundle;
    }

    // The id the store gives an object of the bundle's file.
    InstanceID AssetID(const std::string& file, int64_t localID)
    {
        return IDOf(EngineString(("archive:/" + file + "/" + file).c_str()), localID);
    }
};
} // namespace loadingtest
