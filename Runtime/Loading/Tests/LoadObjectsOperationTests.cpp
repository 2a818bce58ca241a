#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Loading/LoadObjectsOperation.h"
#include "Runtime/Loading/LoadingServices.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Loading/ResourceManager.h"
#include "Runtime/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace loadingtest;

namespace
{
// Textures wait for an upload that the test completes.
class TestUploads : public IAsyncUploadManager
{
public:
    void Update() override {}
    AsyncUploadFence GetUploadFence(Object& object) override
    {
        if (object.GetType() != &TestTexture::s_Type)
            return {};
        return {&record, 7};
    }
    bool IsFenceComplete(const AsyncUploadFence& fence) override { return complete; }

    int record = 0;
    std::atomic<bool> complete{false};
};

class LoadObjectsTest : public LoadingTest
{
protected:
    void TearDown() override
    {
        InterfaceSlot<IAsyncUploadManager>::Set(nullptr);
        for (PreloadOperation* operation : operations)
            operation->Release();
        LoadingTest::TearDown();
    }
    // A file of count objects at local ids 1..count, of the given types.
    EngineString WriteObjects(const std::vector<int32_t>& types)
    {
        AssetFileWriter writer;
        for (uint32_t i = 0; i < types.size(); ++i)
            writer.AddObject(i + 1, writer.AddType(types[i]), StoredBytes().Int(int32_t(i)).bytes);
        return Write("objects.assets", writer);
    }
    LoadObjectsOperation* MakeOperation(const EngineString& path, uint32_t count)
    {
        LoadObjectsOperation* operation = VELTO_NEW(LoadObjectsOperation, kLabelDefault)(kLabelDefault);
        operations.push_back(operation);
        for (uint32_t i = 0; i < count; ++i)
            operation->GetInstanceIDs().push_back(IDOf(path, i + 1));
        return operation;
    }

    std::vector<PreloadOperation*> operations;
};

TEST_F(LoadObjectsTest, ProgressRunsToNineTenthsWhileReadingAndIsOneAfterPerform)
{
    EngineString path = WriteObjects(std::vector<int32_t>(10, kTestAssetTypeID));
    LoadObjectsOperation* operation = MakeOperation(path, 10);
    CurrentOperation() = operation;
    operation->Perform();
    ASSERT_EQ(Reads().size(), 10u);
    EXPECT_FLOAT_EQ(Reads()[0].progress, 0.09f);
    EXPECT_FLOAT_EQ(Reads()[9].progress, 0.9f);
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_TRUE(operation->GetInstanceIDs().empty());

    // A budget of 0 integrates nothing; a real one integrates everything.
    EXPECT_FALSE(operation->IntegrateTimeSliced(0));
    EXPECT_FALSE(IsLive(IDOf(path, 1)));
    EXPECT_TRUE(operation->IntegrateTimeSliced(1000));
    for (int64_t local = 1; local <= 10; ++local)
        EXPECT_TRUE(IsLive(IDOf(path, local))) << local;
    operation->IntegrateOnMainThread();
}

TEST_F(LoadObjectsTest, APendingTextureUploadHoldsBackEveryLaterObject)
{
    TestUploads uploads;
    InterfaceSlot<IAsyncUploadManager>::Set(&uploads);
    EngineString path = WriteObjects({kTestAssetTypeID, kTexture2DTypeID, kMeshTypeID, kTestAssetTypeID});
    LoadObjectsOperation* operation = MakeOperation(path, 4);
    operation->Perform();
    EXPECT_FALSE(operation->IntegrateTimeSliced(1000));
    for (int64_t local = 1; local <= 4; ++local)
        EXPECT_FALSE(IsLive(IDOf(path, local))) << local;
    uploads.complete = true;
    EXPECT_TRUE(operation->IntegrateTimeSliced(1000));
    for (int64_t local = 1; local <= 4; ++local)
        EXPECT_TRUE(IsLive(IDOf(path, local))) << local;
}

TEST_F(LoadObjectsTest, AnIntegrationStepWhileTheLoadingMutexIsHeldAnswersNotReadyAtOnce)
{
    EngineString path = WriteObjects({kTestAssetTypeID, kMeshTypeID});
    LoadObjectsOperation* operation = MakeOperation(path, 2);
    operation->Perform();
    std::atomic<bool> holding{false}, release{false};
    std::thread holder(
        [&]
        {
            store->GetLoadingMutex().Lock();
            holding = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            store->GetLoadingMutex().Unlock();
        });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(operation->IntegrateTimeSliced(1000));
    EXPECT_FALSE(IsLive(IDOf(path, 1)));
    release = true;
    holder.join();
    EXPECT_TRUE(operation->IntegrateTimeSliced(1000));
    EXPECT_TRUE(IsLive(IDOf(path, 1)));
    EXPECT_TRUE(IsLive(IDOf(path, 2)));
}

TEST_F(LoadObjectsTest, AQueuedLoadIsPerformedOnTheLoadingThreadAndIntegratedByTheWait)
{
    EngineString path = WriteObjects({kTestAssetTypeID, kMeshTypeID});
    LoadObjectsOperation* operation = MakeOperation(path, 2);
    GetPreloadManager().AddToQueue(operation);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(IsLive(IDOf(path, 1)));
    EXPECT_TRUE(IsLive(IDOf(path, 2)));
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetReferenceCount(), 1);
}

TEST_F(LoadObjectsTest, LoadResourceAsyncOfAnUnknownPathIsDoneAtOnceAndOfEmptyLoadsEverything)
{
    EngineString path = WriteObjects({kTestAssetTypeID, kTestAssetTypeID, kTestAssetTypeID, kMeshTypeID});
    ResourceManager* resources = Make<ResourceManager>();
    resources->AddResource(EngineString("first"), IDOf(path, 1));
    resources->AddResource(EngineString("second"), IDOf(path, 2));
    InstanceID dependencies[] = {IDOf(path, 3), IDOf(path, 4)};
    resources->AddDependencies(IDOf(path, 1), dependencies, 2);
    SetManagerInTable(kResourceManagerSlot, resources);

    ResourceRequestOperation* unknown = LoadResourceAsync(EngineString("missing"));
    operations.push_back(unknown);
    EXPECT_TRUE(unknown->IsDone());
    EXPECT_EQ(unknown->GetProgress(), 1.0f);
    EXPECT_EQ(unknown->GetMemoryLabel(), kLabelFile);
    EXPECT_FALSE(GetPreloadManager().IsLoadingAnything());

    ResourceRequestOperation* byPath = LoadResourceAsync(EngineString("FIRST"));
    operations.push_back(byPath);
    EXPECT_EQ(byPath->GetInstanceIDs().size(), 3u);
    EXPECT_TRUE(GetPreloadManager().IsLoadingAnything());
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(byPath->IsDone());
    EXPECT_TRUE(IsLive(IDOf(path, 1)) && IsLive(IDOf(path, 3)) && IsLive(IDOf(path, 4)));
    EXPECT_FALSE(IsLive(IDOf(path, 2)));

    ResourceRequestOperation* everything = LoadResourceAsync(EngineString(""));
    operations.push_back(everything);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(everything->IsDone());
    EXPECT_TRUE(IsLive(IDOf(path, 2)));
    SetManagerInTable(kResourceManagerSlot, nullptr);
}

TEST_F(LoadObjectsTest, PreloadedAssetTypesAreTheRegisteredAssetFamilies)
{
    EXPECT_TRUE(IsPreloadedAssetType(*GetCoreClassType("Texture2D")));
    EXPECT_TRUE(IsPreloadedAssetType(*GetCoreClassType("Mesh")));
    EXPECT_TRUE(IsPreloadedAssetType(*GetCoreClassType("Material")));
    EXPECT_TRUE(IsPreloadedAssetType(*GetCoreClassType("Sprite")));
    EXPECT_FALSE(IsPreloadedAssetType(*GetCoreClassType("GameObject")));
    EXPECT_FALSE(IsPreloadedAssetType(TestAsset::s_Type));
    // Not registered in this build: nothing derives from them.
    EXPECT_EQ(FindTypeByName("AnimationClip"), nullptr);
    EXPECT_EQ(FindTypeByName("AudioClip"), nullptr);
}
} // namespace
