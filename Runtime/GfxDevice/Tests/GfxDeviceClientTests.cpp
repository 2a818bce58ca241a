#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/ComputeResources.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/GfxDevice/Tests/GfxCallLogDevice.h"
#include "Runtime/GfxDevice/Tests/GfxThreadCounting.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ShaderPropertyTableTransfer.h"

#include "Runtime/Core/Logging/ConsoleStream.h"
#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Core/Threads/LockFreeQueue.h"
#include "Runtime/Shaders/PropertyNames/FastPropertyName.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

static_assert(sizeof(void*) == 4, "the golden stream bytes are 32-bit words");

namespace
{
using gfxtest::CallLogDevice;
using gfxtest::CountThreadsNamed;
using gfxtest::ThreadsNamedAfterSettling;

constexpr uint32_t kTestRingSize = 4096;

std::vector<uint32_t> WordsBetween(const CrossThreadCommandStream& stream, uint32_t from, uint32_t to)
{
    const auto* words = reinterpret_cast<const uint32_t*>(stream.GetWriterView().buffer);
    return std::vector<uint32_t>(words + from / 4, words + to / 4);
}

uint32_t Word(const void* pointer)
{
    return uint32_t(reinterpret_cast<uintptr_t>(pointer));
}

std::string s_Console;
bool RecordConsole(LogKind, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    s_Console += text;
    return false;
}

struct ConsoleRecording
{
    ConsoleRecording()
    {
        s_Console.clear();
        previous = GetConsoleHook();
        SetConsoleHook(&RecordConsole);
    }
    ~ConsoleRecording() { SetConsoleHook(previous); }
    ConsoleHook previous;
};

// A serializing client whose stream nobody reads while the test looks at the bytes; at the end a worker
// without a thread runs everything written, so the records the commands carry are freed as usual.
class CapturedClient : public testing::Test
{
protected:
    void SetUp() override
    {
        device = new CallLogDevice();
        client = new GfxDeviceClient(kGfxCreateWithWorker);
        ASSERT_TRUE(client->CreateStreams(kTestRingSize));
        client->SetRealDevice(device);
    }
    void TearDown() override
    {
        CrossThreadCommandStream& stream = Stream();
        WriteGfxCommand(stream, kGfxCmd_Quit);
        stream.PublishWrites();
        {
            GfxDeviceWorker worker(4, &stream);
            worker.StartupWithDevice(device, false);
            worker.Run();
        }
        delete client;
        SetBackendGfxDevice(nullptr);
        SetGfxThreadingMode(kGfxThreadingDirect);
    }
    CrossThreadCommandStream& Stream() { return client->GetCommandStream(); }
    uint32_t Written() { return Stream().GetWriterView().position; }
    uint32_t Published() { return Stream().GetPublishedWritePosition(); }

    CallLogDevice* device = nullptr;
    GfxDeviceClient* client = nullptr;
};

const GfxBlendStateDesc kOpaque{};
} // namespace

TEST_F(CapturedClient, GoldenBytesAndPublishing)
{
    client->SetViewport({1, 2, 3, 4});
    EXPECT_EQ(WordsBetween(Stream(), 0, Written()), (std::vector<uint32_t>{10027, 1, 2, 3, 4}));
    EXPECT_EQ(Published(), 0u); // a viewport waits for a later publish

    const uint32_t before = Written();
    const float color[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    client->Clear(7, color, 1.0f, 9);
    EXPECT_EQ(WordsBetween(Stream(), before, Written()),
              (std::vector<uint32_t>{10003, 7, 0x3F800000u, 0, 0, 0x3F000000u, 0x3F800000u, 9}));
    EXPECT_EQ(Published(), Written());

    uint32_t data = 0;
    const uint32_t pluginStart = Written();
    client->IssuePluginEventAndData(nullptr, 42, &data, 0);
    EXPECT_EQ(WordsBetween(Stream(), pluginStart, Written()),
              (std::vector<uint32_t>{10149, 0, 42, 0, Word(&data)})); // size 0: the address travels
}

TEST_F(CapturedClient, CallsThatChangeNothingSendNothing)
{
    const uint32_t start = Written();
    client->SetInvertProjectionMatrix(false);
    client->SetSinglePassStereo(0);
    client->EndFrame(); // no frame begun
    client->DiscardContents(nullptr);
    ComputeProgramHandle* program = nullptr;
    client->DestroyComputeProgram(program);
    client->DestroyComputeConstantBuffers(0, nullptr);
    client->UpdateComputeConstantBuffers(0, nullptr, nullptr, nullptr, nullptr);
    client->SetShaderPropertiesShared(nullptr);
    EXPECT_EQ(Written(), start);
    EXPECT_EQ(device->acquired + device->released, 0); // nothing went to the back end either

    client->SetInvertProjectionMatrix(true);
    EXPECT_EQ(WordsBetween(Stream(), start, Written()), (std::vector<uint32_t>{10006, 1}));
}

TEST_F(CapturedClient, StateObjectsAreCreatedOncePerDescription)
{
    GfxBlendStateDesc other = kOpaque;
    other.targets[7].writeMask = 1; // the last meaningful byte differs
    const uint32_t start = Written();
    DeviceBlendState* a = client->CreateBlendState(kOpaque);
    DeviceBlendState* b = client->CreateBlendState(kOpaque);
    DeviceBlendState* c = client->CreateBlendState(other);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(WordsBetween(Stream(), start, Written()),
              (std::vector<uint32_t>{kGfxCmd_CreateBlendState, Word(a), kGfxCmd_CreateBlendState, Word(c)}));
}

TEST_F(CapturedClient, BufferWritesTravelOnlyWhenBytesWereWritten)
{
    GfxBufferDesc desc{64, {}};
    GfxBuffer* buffer = client->CreateBuffer(desc, nullptr);
    const uint32_t start = Written();
    void* memory = client->BeginBufferWrite(buffer, 0, 0);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(AsClientBuffer(buffer)->writeSize, 64u); // offset 0 and size 0: the whole buffer
    client->EndBufferWrite(buffer, 0);
    EXPECT_EQ(Written(), start);
    EXPECT_EQ(AsClientBuffer(buffer)->writeMemory, nullptr);
    EXPECT_EQ(AsClientBuffer(buffer)->writeSize, 0u);

    std::memset(client->BeginBufferWrite(buffer, 8, 4), 0xAB, 4);
    client->EndBufferWrite(buffer, 4);
    // Record, offset, count, then the bytes streamed: size word, one chunk, check word.
    EXPECT_EQ(WordsBetween(Stream(), start, Written()),
              (std::vector<uint32_t>{kGfxCmd_EndBufferWrite, Word(buffer), 8, 4, 4, 0xABABABABu, 1234}));
    client->DeleteBuffer(buffer);
}

TEST_F(CapturedClient, RenderTargetSizesAreCheckedUnlessTheBackBufferIsFirst)
{
    RenderSurfaceHandle color = client->CreateRenderColorSurface(11, 64, 64, 1, 1, 2, 0, 0);
    RenderSurfaceHandle depth = client->CreateRenderDepthSurface(12, 32, 64, 1, 1, 2, 0, 0);
    RenderTargetSetup setup{};
    setup.colorCount = 1;
    setup.color[0] = color;
    setup.depth = depth;
    {
        CoreLogCapture log;
        client->SetRenderTargets(setup);
        EXPECT_EQ(log.Count("Dimensions of color surface does not match dimensions of depth surface"), 1u);
    }
    EXPECT_EQ(client->GetActiveRenderColorSurface(0), color); // set anyway
    EXPECT_EQ(client->GetActiveRenderDepthSurface(), depth);
    {
        CoreLogCapture log;
        setup.color[0] = client->GetBackBufferColorSurface();
        client->SetRenderTargets(setup);
        EXPECT_TRUE(log.Lines().empty());
    }
    EXPECT_TRUE(client->IsActiveTargetBackBuffer());
    client->DestroyRenderSurface(color);
    client->DestroyRenderSurface(depth);
}

TEST_F(CapturedClient, ContentsHintsChangeOnlyWhileStatisticsCollect)
{
    RenderSurfaceHandle first = client->CreateRenderColorSurface(11, 8, 8, 1, 1, 2, 0, 0);
    RenderSurfaceHandle second = client->CreateRenderColorSurface(12, 8, 8, 1, 1, 2, 0, 0);
    auto hint = [](RenderSurfaceHandle s) { return AsClientSurface(s)->contentsHint; };
    RenderTargetSetup setup{};
    setup.colorCount = 1;
    setup.color[0] = first;
    const float black[4] = {};

    client->SetRenderTargets(setup);
    client->Clear(1, black, 1.0f, 0);
    client->BeforeDrawCall();
    EXPECT_EQ(hint(first), kContentsUnknown) << "outside the statistics nothing is recorded";

    client->BeginFrameStats();
    client->Clear(1, black, 1.0f, 0);
    EXPECT_EQ(hint(first), kContentsCleared);
    client->BeforeDrawCall();
    EXPECT_EQ(hint(first), kContentsDrawn);
    setup.color[0] = second;
    client->SetRenderTargets(setup);
    EXPECT_EQ(hint(first), kContentsLeftWithContents);
    EXPECT_EQ(hint(second), kContentsUnknown);
    client->EndFrameStats();

    // Resets happen at any time.
    client->MarkRestoreExpected(first);
    EXPECT_EQ(hint(first), kContentsUnknown);
    AsClientSurface(second)->contentsHint = kContentsDrawn;
    client->ClearActiveSurfaceHints();
    EXPECT_EQ(hint(second), kContentsUnknown);
    AsClientSurface(second)->contentsHint = kContentsDrawn;
    client->DiscardContents(second);
    EXPECT_EQ(hint(second), kContentsUnknown);
    EXPECT_EQ(second->loadAction, 2);
    AsClientSurface(client->GetBackBufferColorSurface())->contentsHint = kContentsDrawn;
    client->PresentFrame(0);
    EXPECT_EQ(hint(client->GetBackBufferColorSurface()), kContentsUnknown);
    client->DestroyRenderSurface(first);
    client->DestroyRenderSurface(second);
}

TEST_F(CapturedClient, ComputeConstantBufferCountsAreBounded)
{
    CoreLogCapture log;
    uint32_t sizes[17] = {};
    ComputeBufferID handles[17] = {};
    client->CreateComputeConstantBuffers(17, sizes, handles);
    client->DestroyComputeConstantBuffers(17, handles);
    EXPECT_EQ(log.Count("more than 16 constant buffers"), 2u);
    EXPECT_EQ(device->acquired, 0); // refused before the back end was asked
}

TEST_F(CapturedClient, ComputeResourcesTravelAsFourCountedLists)
{
    uint32_t start = Written();
    client->UpdateComputeResources(ComputeResources{});
    EXPECT_EQ(WordsBetween(Stream(), start, Written()),
              (std::vector<uint32_t>{kGfxCmd_UpdateComputeResources, 0, 0, 0, 0}));

    const TextureID texture = 11;
    const int32_t dimension = 4;
    const uint32_t textureBinding = 2, sampler = 0x21, inputBinding = 5, outputBinding = 0x80000001u;
    const ComputeBufferID input = 7, output = 8;
    const ComputeBufferCounter counter{3, 16};
    ComputeResources one;
    one.textureCount = 1;
    one.textureIds = &texture;
    one.textureDimensions = &dimension;
    one.textureBindPoints = &textureBinding;
    one.samplerCount = 1;
    one.builtinSamplers = &sampler;
    one.inputCount = 1;
    one.inputIds = &input;
    one.inputBindPoints = &inputBinding;
    one.inputCounters = &counter;
    one.outputCount = 1;
    one.outputBufferIds = &output;
    one.outputTextureIds = &texture;
    one.outputTextureDimensions = &dimension;
    one.outputBindPoints = &outputBinding;
    one.outputCounters = &counter;
    start = Written();
    client->UpdateComputeResources(one);
    EXPECT_EQ(WordsBetween(Stream(), start, Written()),
              (std::vector<uint32_t>{kGfxCmd_UpdateComputeResources, 1, 11, 4, 2, 1, 0x21, 1, 7, 5, 3, 16, 1, 8, 11, 4,
                                     0x80000001u, 3, 16}));

    // A count without its entries is refused before anything is written.
    CoreLogCapture log;
    ComputeResources broken;
    broken.inputCount = 2;
    start = Written();
    client->UpdateComputeResources(broken);
    EXPECT_EQ(Written(), start);
    EXPECT_EQ(log.Count("a resource list without its entries"), 1u);
}

TEST_F(CapturedClient, GeometryJobRequestsTravelAsEightWordsEach)
{
    // The worker runs the request at tear-down: its output record outlives the test body.
    static GfxGeometryJobOutput output;
    GfxBuffer* vertexBuffer = client->CreateBuffer(GfxBufferDesc{96, {}}, nullptr);
    GfxBuffer* indexBuffer = client->CreateBuffer(GfxBufferDesc{12, {}}, nullptr);
    GfxGeometryJobRequest request{0x01000002u, &output, vertexBuffer, indexBuffer, 96, 12};
    const GeometryJobFunction function = [](void*) {};
    const uint32_t start = Written();
    client->ScheduleGeometryJob(function, &request, 1);
    EXPECT_EQ(WordsBetween(Stream(), start, Written()),
              (std::vector<uint32_t>{kGfxCmd_ScheduleGeometryJob, uint32_t(reinterpret_cast<uintptr_t>(function)), 1,
                                     0x01000002u, Word(&output), Word(vertexBuffer), 96, Word(indexBuffer), 12, 0, 0}));
    EXPECT_EQ(Published(), Written());
    const uint32_t nothing = Written();
    client->ScheduleGeometryJob(function, &request, 0);
    client->ScheduleGeometryJob(nullptr, &request, 1);
    EXPECT_EQ(Written(), nothing);
    client->ReleaseAllGeometryJobs(); // unmapped before the buffers go
    client->DeleteBuffer(vertexBuffer);
    client->DeleteBuffer(indexBuffer);
}

namespace
{
// A captured client whose shader properties come from small fake tables.
class CapturedClientWithTables : public CapturedClient
{
protected:
    void SetUp() override
    {
        CapturedClient::SetUp();
        if (!IsPropertyNameRegistryCreated())
            InitializePropertyNameRegistry();
        SetShaderPropertyLookup(&lookup);
        InterfaceSlot<IShaderPropertyTableTransfer>::Set(&transfer);
        layout.AddVectorParam("_CapturedColor", 0, 0, 0, 4, -1, nullptr);
        layout.MakeReady();
        table.Set(kShaderPropertyVector, FastPropertyName("_CapturedColor").index, {1, 2, 3, 4});
    }
    void TearDown() override
    {
        CapturedClient::TearDown(); // the worker still drops the references it was given
        InterfaceSlot<IShaderPropertyTableTransfer>::Set(nullptr);
        SetShaderPropertyLookup(nullptr);
    }
    gfxtest::FakeLookup lookup;
    gfxtest::FakeTransfer transfer;
    gfxtest::FakeTable table;
    GpuProgramParameters layout;
    GpuProgram vertex;
    GpuProgram linked;
};
} // namespace

TEST_F(CapturedClientWithTables, PassProgramsTravelWithTheirPreparedValues)
{
    vertex.SetProgramKind(0);
    GfxPassPrograms pass;
    pass.programs[0] = &vertex;
    pass.parameters[0] = &layout;
    pass.localProperties = table.AsTable();
    const uint32_t start = Written();
    client->SetShadersMainThread(pass);
    EXPECT_TRUE(client->IsShaderActive(0));
    EXPECT_FALSE(client->IsShaderActive(1));

    ParameterValueStream values;
    layout.PrepareValues(table.AsTable(), nullptr, values, 0, nullptr, nullptr);
    ASSERT_EQ(values.size() % 4, 0u);
    std::vector<uint32_t> expected = {
        kGfxCmd_SetShadersMainThread, Word(&vertex), 0, 0, 0, 0, 0, Word(&layout), 0, 0, 0, 0, 0, values.size()};
    const auto* valueWords = reinterpret_cast<const uint32_t*>(values.data());
    expected.insert(expected.end(), valueWords, valueWords + values.size() / 4);
    EXPECT_EQ(WordsBetween(Stream(), start, Written()), expected); // only the stage with a program has values
    EXPECT_EQ(Published(), Written());

    // One program object for every stage serves stages 1 and 2.
    linked.SetProgramKind(GfxPassPrograms::kLinkedProgramKind);
    GfxPassPrograms linkedPass;
    linkedPass.programs[3] = &linked;
    client->SetShadersMainThread(linkedPass);
    EXPECT_FALSE(client->IsShaderActive(0));
    EXPECT_TRUE(client->IsShaderActive(1));
    EXPECT_TRUE(client->IsShaderActive(2));
    EXPECT_FALSE(client->IsShaderActive(3));
}

TEST_F(CapturedClientWithTables, PropertyTablesTravelFlatOrShared)
{
    const uint32_t start = Written();
    gfxtest::FakeTable empty;
    client->SetShaderPropertiesShared(empty.AsTable());
    client->SetShaderPropertiesCopied(empty.AsTable());
    EXPECT_EQ(Written(), start); // a table without properties sends nothing

    client->SetShaderPropertiesShared(table.AsTable());
    const uint32_t id = uint32_t(FastPropertyName("_CapturedColor").index);
    EXPECT_EQ(WordsBetween(Stream(), start, Written()),
              (std::vector<uint32_t>{kGfxCmd_SetShaderPropertiesShared, 28, kShaderPropertyVector, id, 4, 0x3F800000u,
                                     0x40000000u, 0x40400000u, 0x40800000u}));
    const uint32_t copied = Written();
    client->SetShaderPropertiesCopied(table.AsTable());
    EXPECT_EQ(WordsBetween(Stream(), copied, Written()),
              (std::vector<uint32_t>{kGfxCmd_SetShaderPropertiesCopied, Word(&table)}));
    EXPECT_EQ(table.RefCount(), 2); // one for the worker, which drops it when it has run
}

TEST_F(CapturedClient, CommandsWhoseDataCannotTravelSendNoBytes)
{
    // A sparse tile without data: nothing follows, so its size travels as 0.
    const uint32_t start = Written();
    client->UploadSparseTextureTile(3, 1, 2, 0, nullptr, 256, 64);
    EXPECT_EQ(WordsBetween(Stream(), start, Written()),
              (std::vector<uint32_t>{kGfxCmd_UploadSparseTextureTile, 3, 1, 2, 0, 0, 64}));

    // A block the 4 KiB ring could never hold is refused before its command starts.
    CoreLogCapture log;
    const uint32_t before = Written();
    std::vector<uint8_t> constants(3000, 1);
    client->UpdateConstantBuffer(4, int32_t(constants.size()), constants.data());
    EXPECT_EQ(Written(), before);
    EXPECT_EQ(log.Count("too large for the command stream"), 1u);
    client->UpdateConstantBuffer(4, -1, nullptr);
    EXPECT_EQ(log.Count("negative byte count"), 1u);
}

TEST_F(CapturedClient, BatchCountsAndRandomWriteTargetsAreAnsweredHere)
{
    client->BeginDynamicBatching(1, 1, 12, nullptr, 30, 30, 0);
    Matrix4x4f matrix;
    matrix.MakeIdentity();
    const BatchVertexSource source{};
    for (int i = 0; i < 3; ++i)
        client->DynamicBatchMesh(matrix, source, 0, 3, nullptr, 0, 0, 0);
    EXPECT_EQ(client->EndDynamicBatching(0), 3); // the meshes sent into the batch
    EXPECT_EQ(client->EndDynamicBatching(0), 0); // no batch open

    GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t saved = caps.shaderCapabilities;
    client->SetRandomWriteTargetBuffer(0, 5);
    caps.shaderCapabilities = saved & ~int32_t(kShaderCapsDeferredTargets);
    EXPECT_FALSE(client->HasActiveRandomWriteTargets());
    caps.shaderCapabilities = saved | int32_t(kShaderCapsDeferredTargets);
    EXPECT_TRUE(client->HasActiveRandomWriteTargets());
    client->ClearRandomWriteTargets();
    EXPECT_FALSE(client->HasActiveRandomWriteTargets());
    caps.shaderCapabilities = saved;
}

// ---- the threaded client -------------------------------------------------------------------------

namespace
{
class ThreadedClient : public testing::Test
{
protected:
    void SetUp() override
    {
        ConsoleRecording quiet;
        device = new CallLogDevice();
        client = CreateGfxDeviceClient(kGfxRendererNull, kGfxCreateWithWorker, kTestRingSize, device);
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(client->GetWorker()->HasThread());
    }
    void TearDown() override
    {
        delete client;
        SetGfxThreadingMode(kGfxThreadingDirect);
    }
    CallLogDevice* device = nullptr;
    GfxDeviceClient* client = nullptr;
};
} // namespace

TEST_F(ThreadedClient, FencesCountFromOneAndNewerFencesAreRefused)
{
    const uint32_t first = client->InsertCPUFence();
    const uint32_t second = client->InsertCPUFence();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    EXPECT_EQ(client->GetNextCPUFence(), 3u);
    client->WaitOnCPUFence(second);
    EXPECT_GE(int32_t(client->GetWorker()->GetFenceCounter() - second), 0);

    CoreLogCapture log;
    client->WaitOnCPUFence(second + 1);
    EXPECT_EQ(log.Count("CPU fence is invalid or very old!"), 1u);
}

TEST_F(ThreadedClient, OnlyTheOutermostOwnershipChangeReachesTheWorker)
{
    const int releasedBefore = device->released, acquiredBefore = device->acquired;
    client->AcquireThreadOwnership();
    client->AcquireThreadOwnership();
    // The worker released the device once (10137) and this thread took it once.
    EXPECT_EQ(device->released - releasedBefore, 1);
    EXPECT_EQ(device->acquired - acquiredBefore, 1);
    EXPECT_FALSE(client->IsSerializing());
    EXPECT_TRUE(IsBackendGfxDeviceOwnerThread());

    client->ReleaseThreadOwnership();
    EXPECT_EQ(device->released - releasedBefore, 1);
    client->ReleaseThreadOwnership();
    EXPECT_EQ(device->released - releasedBefore, 2);
    EXPECT_EQ(device->acquired - acquiredBefore, 2); // the worker has it again (10136)
    EXPECT_TRUE(client->IsSerializing());

    CoreLogCapture log;
    client->ReleaseThreadOwnership(); // unbalanced
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(device->released - releasedBefore, 2);
    EXPECT_EQ(client->GetOwnershipCount(), 0);
}

TEST_F(ThreadedClient, OperationsWithoutTheirOwnCommandRunWhileTheClientHoldsTheDevice)
{
    // A 3D upload has no command of its own: the client takes the device, calls it, and gives it back.
    const int releasedBefore = device->released;
    const uint8_t voxels[8] = {};
    client->UploadTexture3D(11, voxels, sizeof(voxels), 2, 2, 2, 1, 1, 0);
    EXPECT_EQ(device->released - releasedBefore, 2);
    EXPECT_EQ(client->GetOwnershipCount(), 0);
    EXPECT_TRUE(client->IsSerializing());
}

TEST_F(ThreadedClient, WorkerFillsRecordsAndKeepsTheStreamInStep)
{
    device->colorCreationSucceeds = false;
    RenderSurfaceHandle color = client->CreateRenderColorSurface(11, 16, 16, 1, 1, 2, 0, 0);
    client->FinishRendering(); // the worker has tried to create it
    device->colorCreationSucceeds = true;
    client->SetViewport({5, 6, 7, 8}); // still read in step after the failure
    client->FinishRendering();
    EXPECT_NE(color->flags & kRenderSurfaceCreationFailed, 0u);
    ASSERT_NE(DeviceSurface(color), nullptr);
    EXPECT_NE(DeviceSurface(color)->flags & kRenderSurfaceCreationFailed, 0u);

    RenderTargetSetup setup{};
    setup.colorCount = 1; // a null first colour surface binds the back buffer
    client->SetRenderTargets(setup);

    GfxBufferDesc desc{120, {}};
    GfxBuffer* buffer = client->CreateBuffer(desc, nullptr);
    CoreLogCapture log;
    std::memset(client->BeginBufferWrite(buffer, 100, 50), 1, 50);
    client->EndBufferWrite(buffer, 50);
    client->FinishRendering();
    EXPECT_EQ(log.Count("Illegal offset/size in BeginBufferWrite()"), 1u);

    std::vector<std::string> calls = device->Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetViewport 5 6 7 8"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetRenderTargets 1 backColor depth backDepth mip 0"), calls.end());
    for (const std::string& call : calls)
        EXPECT_EQ(call.rfind("EndBufferWrite", 0), std::string::npos) << "the illegal write was skipped";
    client->DeleteBuffer(buffer);
    client->DestroyRenderSurface(color);
}

TEST_F(ThreadedClient, ALostDeviceNeverBlocksTheClient)
{
    // An id the worker cannot follow: it stops reading for good.
    CoreLogCapture log;
    WriteGfxCommand(client->GetCommandStream(), 9999);
    client->GetCommandStream().PublishWrites();
    while (!client->IsDeviceLost())
        std::this_thread::yield();

    Matrix4x4f matrix;
    matrix.MakeIdentity();
    for (int i = 0; i < 200; ++i) // far more than the 4 KiB ring holds
        client->SetWorldMatrix(matrix);
    client->FinishRendering();
    uint8_t pixels[16] = {};
    EXPECT_FALSE(client->CaptureScreenshot(0, 0, 2, 2, pixels));
    client->AcquireThreadOwnership();
    client->ReleaseThreadOwnership();
    EXPECT_EQ(client->CreateGpuProgram(1, "x", 1, nullptr), nullptr);
    EXPECT_EQ(log.Count("Gfx command not handled: 9999"), 1u);
}

TEST_F(ThreadedClient, GpuProgramsAreMadeOnTheThreadThatHoldsTheDevice)
{
    // Through the worker's queue: the program exists when the call returns.
    GpuProgram* queued = client->CreateGpuProgram(2, "abc", 3, nullptr);
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued->GetProgramKind(), 2);
    EXPECT_TRUE(client->GetWorker()->GetGpuProgramRequests().IsEmpty());

    // While this thread holds the device it creates the program itself.
    client->AcquireThreadOwnership();
    const int releasedBefore = device->released;
    GpuProgram* direct = client->CreateGpuProgram(3, "abc", 3, nullptr);
    EXPECT_EQ(device->released, releasedBefore);
    client->ReleaseThreadOwnership();
    ASSERT_NE(direct, nullptr);
    client->DestroyGpuProgram(queued);
    client->DestroyGpuProgram(direct);
    client->FinishRendering();
    const std::vector<std::string> calls = device->Calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.rfind("CreateGpuProgram", 0) == 0; }),
              2);
}

TEST_F(ThreadedClient, GeometryJobsRunUnderTheBackEndsOwnHandles)
{
    GfxBufferDesc desc{64, {}};
    GfxBuffer* buffer = client->CreateBuffer(desc, nullptr);
    struct JobOutput
    {
        GfxGeometryJobOutput output;
        uint32_t bytesSeen;
    };
    const GeometryJobFunction job = [](void* output)
    {
        auto* record = static_cast<JobOutput*>(output);
        record->bytesSeen = record->output.vertices != nullptr ? record->output.vertexBytes : 0;
    };
    // Through the worker, then direct while this thread holds the device; the second handle reuses the
    // first one's slot with a new tag.
    JobOutput outputs[2] = {};
    GfxGeometryJobRequest first{client->AllocateGeometryJobHandle(), &outputs[0].output, buffer, nullptr, 48, 0};
    client->ScheduleGeometryJob(job, &first, 1);
    client->ReleaseGeometryJob(first.handle);
    client->FinishRendering();
    client->AcquireThreadOwnership();
    GfxGeometryJobRequest second{client->AllocateGeometryJobHandle(), &outputs[1].output, buffer, nullptr, 32, 0};
    EXPECT_NE(second.handle, first.handle);
    client->ScheduleGeometryJob(job, &second, 1);
    client->ReleaseGeometryJob(first.handle); // stale: the second job stays mapped
    const auto unmapped = [&]
    {
        const std::vector<std::string> calls = device->Calls();
        return std::count_if(calls.begin(), calls.end(),
                             [](const std::string& call) { return call.rfind("EndBufferWrite", 0) == 0; });
    };
    EXPECT_EQ(unmapped(), 1);
    client->ReleaseGeometryJob(second.handle);
    EXPECT_EQ(unmapped(), 2);
    client->ReleaseThreadOwnership();
    EXPECT_EQ(outputs[0].bytesSeen, 48u);
    EXPECT_EQ(outputs[1].bytesSeen, 32u);
    client->DeleteBuffer(buffer);
}

// ---- the same calls in every mode ----------------------------------------------------------------

namespace
{
CallLogDevice* s_PluginLog = nullptr;

void PluginEvent(int32_t eventId)
{
    s_PluginLog->Log("plug-in callback " + std::to_string(eventId));
}

void PluginEventWithData(int32_t eventId, void* data)
{
    const uint32_t first = data != nullptr ? *static_cast<const uint32_t*>(data) : 0;
    s_PluginLog->Log("plug-in data callback " + std::to_string(eventId) + " " + std::to_string(first));
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 31 + seed + (i >> 12));
    return bytes;
}

Matrix4x4f TestMatrix(float value)
{
    Matrix4x4f matrix;
    matrix.MakeIdentity();
    matrix.Get(0, 3) = value;
    matrix.Get(2, 1) = -value;
    return matrix;
}

// The property tables and layouts the program part of the script reads its values from.
struct ScriptPrograms
{
    ScriptPrograms()
    {
        if (!IsPropertyNameRegistryCreated())
            InitializePropertyNameRegistry();
        vertex.AddVectorParam("_ScriptColor", 0, 0, 0, 4, -1, nullptr);
        vertex.AddMatrixParam("_ScriptMatrix", 1, 0, 0, 4, 4, -1, nullptr);
        vertex.AddVectorParam("_ScriptMissing", 2, 3, 0, 4, -1, nullptr);
        vertex.MakeReady();
        fragment.AddVectorParam("_ScriptScale", 0, 0, 0, 1, -1, nullptr);
        fragment.AddVectorParam("_ScriptGlobal", 1, 0, 0, 4, -1, nullptr);
        fragment.MakeReady();
        local.Set(kShaderPropertyVector, FastPropertyName("_ScriptColor").index, {1, 2, 3, 4});
        local.Set(kShaderPropertyMatrix, FastPropertyName("_ScriptMatrix").index, std::vector<float>(16, 0.5f));
        local.Set(kShaderPropertyFloat, FastPropertyName("_ScriptScale").index, {7});
        global.Set(kShaderPropertyVector, FastPropertyName("_ScriptGlobal").index, {9, 8, 7, 6});
        SetShaderPropertyLookup(&lookup);
        InterfaceSlot<IShaderPropertyTableTransfer>::Set(&transfer);
    }
    ~ScriptPrograms()
    {
        InterfaceSlot<IShaderPropertyTableTransfer>::Set(nullptr);
        SetShaderPropertyLookup(nullptr);
    }

    gfxtest::FakeLookup lookup;
    gfxtest::FakeTransfer transfer;
    gfxtest::FakeTable local;
    gfxtest::FakeTable global;
    GpuProgramParameters vertex;
    GpuProgramParameters fragment;
};

// Programs with their values, shader properties, the commands that carry data of their own, compute.
void RunProgramAndComputeScript(GfxDevice& d, const std::vector<GfxBuffer*>& buffers, VertexDeclaration* declaration,
                                std::vector<std::string>& results)
{
    ScriptPrograms programs;
    static const char kSource[] = "a program's source";
    GpuProgram* vertex = d.CreateGpuProgram(0, kSource, sizeof(kSource), nullptr);
    GpuProgram* fragment = d.CreateGpuProgram(1, kSource, 5, nullptr);
    results.push_back(vertex != nullptr && fragment != nullptr ? "programs" : "no programs");
    GfxPassPrograms pass;
    pass.programs[0] = vertex;
    pass.parameters[0] = &programs.vertex;
    pass.programs[1] = fragment;
    pass.parameters[1] = &programs.fragment;
    pass.localProperties = programs.local.AsTable();
    pass.globalProperties = programs.global.AsTable();
    d.SetShadersMainThread(pass);
    pass.programs[0] = nullptr;
    d.SetShadersMainThread(pass);

    d.SetShaderPropertiesShared(programs.local.AsTable());
    {
        // A table whose flat form is larger than the ring, gone once the call returns.
        gfxtest::FakeTable large;
        std::vector<float> many(3000);
        for (size_t i = 0; i < many.size(); ++i)
            many[i] = float(i);
        large.Set(kShaderPropertyFloat, 6, std::move(many));
        d.SetShaderPropertiesShared(large.AsTable());
    }
    auto* shared = VELTO_NEW(gfxtest::FakeTable, kLabelGfxDevice)();
    shared->Set(kShaderPropertyFloat, 5, {3});
    d.SetShaderPropertiesCopied(shared->AsTable());
    shared->Release(); // the caller's own reference
    d.DestroyGpuProgram(vertex);
    d.DestroyGpuProgram(fragment);

    int32_t named[8] = {};
    const char* names[8] = {"subprogram", "skin", "skinData", "destination", "reflection", "asset", "source", "bones"};
    for (int i = 0; i < 8; ++i)
        s_PluginLog->NameObject(&named[i], names[i]);
    const int32_t extra[4] = {1, 2, 3, 4};
    d.SetStageExtraBindings(1, 2, extra);
    std::vector<uint8_t> constants = Pattern(40, 6);
    d.UpdateConstantBuffer(12, 40, constants.data());
    d.UpdateConstantBuffer(13, 16, nullptr);
    d.DestroySubProgram(reinterpret_cast<SubProgram*>(&named[0]));
    // Geometry jobs fill mapped buffers (inline here: no job system); the handles are the caller's device's.
    struct JobOutput
    {
        GfxGeometryJobOutput output;
        uint32_t ran;
    };
    static JobOutput jobOutputs[2];
    jobOutputs[0] = jobOutputs[1] = {};
    GfxGeometryJobRequest jobs[2] = {
        {d.AllocateGeometryJobHandle(), &jobOutputs[0].output, buffers[2], nullptr, 64, 0},
        {d.AllocateGeometryJobHandle(), &jobOutputs[1].output, buffers[3], buffers[4], 32, 16}};
    d.ScheduleGeometryJob(
        [](void* output)
        {
            auto* job = static_cast<JobOutput*>(output);
            if (job->output.vertices != nullptr)
                std::memset(job->output.vertices, 0x5A, job->output.vertexBytes);
            if (job->output.indices != nullptr)
                std::memset(job->output.indices, 0x3C, job->output.indexBytes);
            job->ran = 1 + (job->output.vertexBytes << 8) + (job->output.indexBytes << 20);
        },
        jobs, 2);
    d.ReleaseGeometryJob(jobs[0].handle);
    d.ReleaseGeometryJob(jobs[0].handle); // stale now: ignored
    d.ReleaseGeometryJob(0x01000005u);    // never handed out: ignored
    d.ReleaseAllGeometryJobs();
    d.SkinOnGPU(reinterpret_cast<GpuSkin*>(&named[1]), reinterpret_cast<const GpuSkinData*>(&named[2]));
    d.ApplyGPUSkinning(&named[3], 24, &named[6], &named[7], 96, 3);

    // Array uploads: one that fits the ring, one cube array larger than it.
    std::vector<uint8_t> slices = Pattern(3 * 64, 2);
    d.UploadTexture2DArray(60, slices.data(), 64, 4, 4, 3, 4, 1, 0, 1);
    std::vector<uint8_t> cubes = Pattern(2 * 6 * 1024, 3);
    d.UploadTextureCubeArray(61, cubes.data(), 1024, 16, 16, 2, 4, 1, 0, 0);
    const GfxDevice::TileSize tile = d.CreateSparseTexture(62, 256, 128, 4, 3);
    results.push_back(std::to_string(tile.width) + "x" + std::to_string(tile.height));
    std::vector<uint8_t> tileBytes = Pattern(5000, 4);
    d.UploadSparseTextureTile(62, 1, 2, 0, tileBytes.data(), tileBytes.size(), 64);
    GfxVertexStream streams[2] = {{buffers[2], 12}, {buffers[3], 16}};
    d.DrawBuffersIndirect(buffers[1], streams, 2, declaration, 1, 2, 77, 16);

    // Compute: data both ways, a program's life, constant buffers.
    std::vector<uint8_t> computeBytes = Pattern(5000, 5);
    d.SetComputeBufferData(5, computeBytes.data(), computeBytes.size(), 12);
    uint8_t readBack[32] = {};
    d.GetComputeBufferData(5, readBack, sizeof(readBack), 8);
    results.push_back(std::to_string(gfxtest::Checksum(readBack, sizeof(readBack))));
    // The worker has answered: the jobs above have run.
    results.push_back("jobs " + std::to_string(jobOutputs[0].ran) + " " + std::to_string(jobOutputs[1].ran));
    std::vector<uint8_t> code = Pattern(4500, 6);
    ComputeProgramHandle* kernel = d.CreateComputeProgram(code.data(), code.size());
    d.ResolveComputeProgramResources(kernel, reinterpret_cast<ComputeResourceReflection*>(&named[4]));
    d.PrepareComputeProgram(kernel);
    const TextureID textureIds[2] = {40, 41};
    const int32_t dimensions[2] = {2, 4};
    const uint32_t bindPoints[3] = {0, 3, ComputeResources::kOutputIsTexture | 2};
    const uint32_t samplers[1] = {0x15};
    const ComputeBufferID bufferIds[2] = {5, 9};
    const ComputeBufferCounter counters[2] = {{}, {1, 8}};
    ComputeResources resources;
    resources.textureCount = 2;
    resources.textureIds = textureIds;
    resources.textureDimensions = dimensions;
    resources.textureBindPoints = bindPoints;
    resources.samplerCount = 1;
    resources.builtinSamplers = samplers;
    resources.inputCount = 1;
    resources.inputIds = bufferIds;
    resources.inputBindPoints = bindPoints + 1;
    resources.inputCounters = counters + 1;
    resources.outputCount = 2;
    resources.outputBufferIds = bufferIds;
    resources.outputTextureIds = textureIds;
    resources.outputTextureDimensions = dimensions;
    resources.outputBindPoints = bindPoints + 1;
    resources.outputCounters = counters;
    d.UpdateComputeResources(resources);
    d.UpdateComputeResources(ComputeResources{});
    d.DispatchComputeProgram(kernel, 4, 2, 1);
    d.DispatchComputeProgramIndirect(kernel, 9, 16);
    d.DestroyComputeProgram(kernel);
    results.push_back(kernel == nullptr ? "kernel cleared" : "kernel kept");
    const uint32_t sizes[3] = {16, 32, 64};
    ComputeBufferID handles[3] = {};
    d.CreateComputeConstantBuffers(3, sizes, handles);
    const uint32_t offsets[3] = {7, 0, 0};
    d.UpdateComputeConstantBuffers(3, handles, offsets, offsets, constants.data());
    d.DestroyComputeConstantBuffers(3, handles);

    d.SendVRDeviceEvent(3, &named[5]);
    d.AsyncUploadProcess(1, 2, 3);
    d.AsyncUploadWait(4, &named[5], 5, 6);
    d.FinishRendering(); // the tables and names above are gone once this returns
}

// About two hundred calls touching every kind of command; returns what the caller got back.
std::vector<std::string> RunScript(GfxDevice& d)
{
    std::vector<std::string> results;
    d.InvalidateState();
    d.SetMaxQueuedFrames(2);
    d.BeginFrame();

    GfxBlendStateDesc blendA{};
    GfxBlendStateDesc blendB{};
    blendB.targets[0].sourceColor = 5;
    GfxDepthStateDesc depthDesc{1, 4};
    GfxStencilStateDesc stencilDesc{};
    stencilDesc.enabled = 1;
    GfxRasterStateDesc rasterDesc{2, 0.5f, 1.0f};
    DeviceBlendState* a = d.CreateBlendState(blendA);
    DeviceBlendState* b = d.CreateBlendState(blendB);
    results.push_back(d.CreateBlendState(blendA) == a ? "blend cached" : "blend twice");
    d.SetBlendState(a);
    d.SetBlendState(b);
    d.SetDepthState(d.CreateDepthState(depthDesc));
    d.SetStencilState(d.CreateStencilState(stencilDesc), 3);
    d.SetRasterState(d.CreateRasterState(rasterDesc));

    for (int i = 0; i < 20; ++i)
    {
        d.SetWorldMatrix(TestMatrix(float(i)));
        d.SetViewport({i, 0, 100 + i, 50});
    }
    d.SetViewMatrix(TestMatrix(7.0f));
    d.SetProjectionMatrix(TestMatrix(9.0f));
    d.SetInvertProjectionMatrix(true);
    d.SetInvertProjectionMatrix(false);
    d.SetScissorRect({1, 2, 3, 4});
    d.DisableScissor();
    d.SetInvertCulling(true);
    d.SetForcedCullMode(1);
    d.SetWireframe(true);
    d.SetSRGBWrite(true);
    d.SetGlobalDepthBias(1.5f, 2.5f);
    d.SetNegativeScaleWinding(true);

    // Surfaces and render-target set-ups.
    RenderSurfaceHandle colors[3];
    for (int i = 0; i < 3; ++i)
        colors[i] = d.CreateRenderColorSurface(20 + i, 64, 32, 1, 1, 2, i, 0);
    RenderSurfaceHandle depth = d.CreateRenderDepthSurface(30, 64, 32, 1, 1, 2, 1, 0);
    for (int i = 0; i < 6; ++i)
    {
        RenderTargetSetup setup{};
        setup.colorCount = 1 + i % 3;
        for (int c = 0; c < setup.colorCount; ++c)
            setup.color[c] = colors[(i + c) % 3];
        setup.depth = depth; // a null depth binds the back buffer's through a client, by design
        setup.mipLevel = i;
        d.SetRenderTargets(setup);
        const float clear[4] = {0.25f * float(i), 0.0f, 0.0f, 1.0f};
        d.Clear(uint32_t(1 + i % 7), clear, 1.0f, uint32_t(i));
    }
    RenderTargetSetup back{};
    back.colorCount = 1;
    back.color[0] = d.GetBackBufferColorSurface();
    back.depth = d.GetBackBufferDepthSurface();
    d.SetRenderTargets(back);
    d.DiscardContents(colors[2]);

    // Buffers of every interesting size: empty, one byte, the chunk size, one byte over, and large.
    std::vector<GfxBuffer*> buffers;
    for (uint32_t size : {0u, 1u, 4096u, 4097u, 10u * 1024 * 1024})
    {
        std::vector<uint8_t> bytes = Pattern(size, uint8_t(size));
        GfxBufferDesc desc{size, {}};
        buffers.push_back(d.CreateBuffer(desc, bytes.data()));
    }
    GfxBufferDesc writable{256, {}};
    GfxBuffer* dynamic = d.CreateBuffer(writable, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        auto* bytes = static_cast<uint8_t*>(d.BeginBufferWrite(dynamic, size_t(i) * 64, 64));
        std::vector<uint8_t> pattern = Pattern(64, uint8_t(i));
        std::memcpy(bytes, pattern.data(), 64);
        d.EndBufferWrite(dynamic, 64);
    }
    std::vector<uint8_t> update = Pattern(4097, 3);
    d.UpdateBuffer(buffers[3], update.data(), update.size());

    // Texture uploads of several sizes, one cube.
    for (uint32_t size : {0u, 100u, 5000u, 70000u})
    {
        std::vector<uint8_t> image = Pattern(size, 9);
        d.UploadTexture2D(TextureID(40 + size % 7), 2, image.data(), size, 16, 16, 4, 1, 0, 0);
    }
    std::vector<uint8_t> cube = Pattern(6 * 64, 1);
    d.UploadTextureCube(50, cube.data(), 4, 0, cube.size(), 4, 1, 0);
    d.DeleteTexture(41);

    // Draws.
    VertexChannelLayout layoutA{};
    layoutA.channels[0] = {0, 0, 0, 3};
    VertexChannelLayout layoutB = layoutA;
    layoutB.channels[1] = {0, 12, 0, 3};
    VertexDeclaration* declarationA = d.GetVertexDeclaration(layoutA);
    VertexDeclaration* declarationB = d.GetVertexDeclaration(layoutB);
    for (int i = 0; i < 30; ++i)
    {
        GfxVertexStream streams[2] = {{buffers[2], 12}, {buffers[3], 16}};
        GfxDrawRange range{};
        range.topology = i % 3;
        range.indexCount = 3 * (i + 1);
        d.DrawBuffers(buffers[1], streams, 1 + i % 2, &range, 1, i % 2 == 0 ? declarationA : declarationB, uint32_t(i));
    }

    // Immediate geometry, texture copies, names, surface marks, geometry without buffers.
    d.ImmediateBegin(0, 5);
    for (int i = 0; i < 6; ++i)
    {
        d.ImmediateColor(0.5f, 0.0f, 0.0f, float(i));
        d.ImmediateTexCoord(i % 4, float(i), 0.0f, 0.0f);
        d.ImmediateVertex(float(i), float(-i), 0.25f);
    }
    d.ImmediateEnd();
    d.CopyTexture(40, 42);
    d.CopyTextureRegion(40, 1, 2, 3, 4, 5, 6, 43, 7, 8, 9, 10);
    d.SetTextureName(40, "");
    d.SetTextureName(42, "a longer texture name");
    d.SetBufferName(buffers[2], "vertices");
    d.MarkColorSurface(colors[0], true);
    d.ReuseDepthSurface(depth, 2, 11, 12, 13, 14);
    d.GenerateRenderTextureMips(colors[1]);
    d.DrawNullGeometry(5, 3, 2);
    d.DrawIndexedNullGeometry(0, buffers[1], 6, 1, 3);
    d.SetRandomWriteTargetBuffer(1, 77);
    d.ClearRandomWriteTargets();

    // Plug-in events with and without data, fences, a screenshot.
    d.IssuePluginEvent(&PluginEvent, 7);
    uint32_t payload[3] = {0xFEEDu, 2, 3};
    d.IssuePluginEventAndData(&PluginEventWithData, 8, payload, sizeof(payload));
    d.IssuePluginEventAndData(&PluginEventWithData, 9, payload, 0);
    const uint32_t fence = d.InsertCPUFence();
    d.WaitOnCPUFence(fence);
    uint8_t pixels[4 * 4 * 4] = {};
    results.push_back(d.CaptureScreenshot(1, 2, 4, 4, pixels) ? "screenshot" : "no screenshot");
    results.push_back(std::to_string(gfxtest::Checksum(pixels, sizeof(pixels))));

    RunProgramAndComputeScript(d, buffers, declarationA, results);

    for (GfxBuffer* buffer : buffers)
        d.DeleteBuffer(buffer);
    d.DeleteBuffer(dynamic);
    for (RenderSurfaceHandle& color : colors)
        d.DestroyRenderSurface(color);
    d.DestroyRenderSurface(depth);
    d.EndFrame();
    d.PresentFrame(1);
    d.FinishRendering();
    return results;
}

// "" when equal, else the first call that differs (the logs are long).
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    for (size_t i = 0; i < a.size() || i < b.size(); ++i)
    {
        const std::string left = i < a.size() ? a[i] : "(end)";
        const std::string right = i < b.size() ? b[i] : "(end)";
        if (left != right)
            return "call " + std::to_string(i) + ": " + left + " | " + right;
    }
    return "";
}

struct ModeRun
{
    std::vector<std::string> calls;
    std::vector<std::string> results;
};

ModeRun RunInMode(int mode)
{
    ModeRun run;
    auto* device = new CallLogDevice();
    s_PluginLog = device;
    if (mode == 0)
    {
        run.results = RunScript(*device);
        run.calls = device->Calls();
        delete device;
        return run;
    }
    ConsoleRecording quiet;
    GfxDeviceClient* client =
        CreateGfxDeviceClient(kGfxRendererNull, mode == 1 ? uint32_t(kGfxCreateWithWorker) : 0u, kTestRingSize, device);
    if (client == nullptr)
        return run;
    run.results = RunScript(*client);
    run.calls = device->Calls(); // FinishRendering waited for the worker
    delete client;
    SetGfxThreadingMode(kGfxThreadingDirect);
    return run;
}
} // namespace

TEST(GfxDeviceClientDifferential, EveryModeGivesTheSameCalls)
{
    ModeRun direct = RunInMode(0);
    ModeRun withoutWorker = RunInMode(2);
    ModeRun threaded = RunInMode(1);
    ASSERT_GT(direct.calls.size(), 150u);
    ASSERT_EQ(direct.results.size(), 8u);
    EXPECT_EQ(direct.results[0], "blend cached");
    EXPECT_EQ(direct.results[1], "screenshot");
    EXPECT_EQ(direct.results[3], "programs");
    EXPECT_EQ(direct.results[4], "64x16");               // the back end's tile size came back
    EXPECT_EQ(direct.results[6], "jobs 16385 16785409"); // each job saw its mapped bytes
    EXPECT_EQ(direct.results[7], "kernel cleared");
    // The program and compute part of the script reached the back end.
    EXPECT_NE(std::find(direct.calls.begin(), direct.calls.end(), "DestroyComputeConstantBuffers 101,102,103"),
              direct.calls.end());
    // Each job's buffers are unmapped at its release, once; the stale and unknown handles release nothing.
    const auto jobs = std::find_if(direct.calls.begin(), direct.calls.end(),
                                   [](const std::string& call) { return call.rfind("ScheduleGeometryJob", 0) == 0; });
    ASSERT_LT(std::distance(jobs, direct.calls.end()), std::ptrdiff_t(direct.calls.size()));
    const std::vector<std::string> released(jobs + 1, jobs + 5);
    auto starts = [&](int i, const char* text) { return released[size_t(i)].rfind(text, 0) == 0; };
    EXPECT_TRUE(starts(0, "EndBufferWrite buffer3 64 ") && starts(1, "ReleaseAllGeometryJobs") &&
                starts(2, "EndBufferWrite buffer4 32 ") && starts(3, "EndBufferWrite buffer5 16 "))
        << released[0] << " / " << released[1] << " / " << released[2] << " / " << released[3];
    EXPECT_EQ(FirstDifference(withoutWorker.calls, direct.calls), "");
    EXPECT_EQ(FirstDifference(threaded.calls, direct.calls), "");
    EXPECT_EQ(withoutWorker.results, direct.results);
    EXPECT_EQ(threaded.results, direct.results);
}

// ---- creation --------------------------------------------------------------------------------------

TEST(CreateMainGfxDevice, DirectFlagReturnsTheBackEndAlone)
{
    SetGfxThreadingMode(kGfxThreadingDirect);
    ConsoleRecording console;
    GfxDevice* device = CreateMainGfxDevice(kGfxRendererNull, kGfxCreateDirect);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(dynamic_cast<GfxDeviceClient*>(device), nullptr);
    EXPECT_EQ(s_Console.find("creating device client"), std::string::npos);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingDirect);
    delete device;
    EXPECT_EQ(CreateMainGfxDevice(kGfxRendererNull, kGfxCreateOnly), nullptr);
}

TEST(CreateMainGfxDevice, ClientWithoutWorkerThreadWritesNothing)
{
    ConsoleRecording console;
    auto* client = dynamic_cast<GfxDeviceClient*>(CreateMainGfxDevice(kGfxRendererNull, 0));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(s_Console.rfind("GfxDevice: creating device client; threaded=0\n", 0), 0u);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingClientWithoutWorker);
    ASSERT_NE(client->GetWorker(), nullptr);
    EXPECT_FALSE(client->GetWorker()->HasThread());
    EXPECT_FALSE(client->IsSerializing());
    EXPECT_EQ(client->GetCommandStream().GetBuffer(), nullptr); // never created
    EXPECT_EQ(client->GetRendererId(), kGfxRendererNull);
    EXPECT_EQ(DeviceSurface(client->GetBackBufferColorSurface()), client->GetRealDevice()->GetBackBufferColorSurface());
    delete client;
    SetGfxThreadingMode(kGfxThreadingDirect);
}

TEST(CreateMainGfxDevice, AFailingBackEndLeavesNothingRunning)
{
    const int before = CountThreadsNamed("VeltoGfxDeviceW");
    ConsoleRecording console;
    // No OpenGL back end is registered in this program.
    EXPECT_EQ(CreateMainGfxDevice(kGfxRendererOpenGLCore, kGfxCreateWithWorker), nullptr);
    EXPECT_EQ(s_Console, "GfxDevice: creating device client; threaded=1\n");
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingDirect);
    EXPECT_EQ(CountThreadsNamed("VeltoGfxDeviceW"), before);
    EXPECT_EQ(ClientVertexDeclarationCache::Get(), nullptr);
}

TEST(CreateMainGfxDevice, ClientsShareOneDeclarationCache)
{
    ConsoleRecording console;
    GfxDevice* clients[3];
    for (GfxDevice*& client : clients)
        client = CreateMainGfxDevice(kGfxRendererNull, 0);
    EXPECT_EQ(ClientVertexDeclarationCache::GetReferenceCount(), 3);
    VertexChannelLayout layout{};
    layout.channels[0] = {0, 0, 0, 3};
    VertexDeclaration* shared = clients[0]->GetVertexDeclaration(layout);
    EXPECT_EQ(clients[2]->GetVertexDeclaration(layout), shared);
    delete clients[0];
    delete clients[1];
    EXPECT_NE(ClientVertexDeclarationCache::Get(), nullptr);
    delete clients[2];
    EXPECT_EQ(ClientVertexDeclarationCache::Get(), nullptr);
    EXPECT_EQ(ClientVertexDeclarationCache::GetReferenceCount(), 0);
    SetGfxThreadingMode(kGfxThreadingDirect);
}

TEST(CreateMainGfxDevice, ThreadedNullDeviceRunsOnTheNamedWorkerUntilDestroyed)
{
    const int before = CountThreadsNamed("VeltoGfxDeviceW");
    ConsoleRecording console;
    GfxDevice* device = CreateMainGfxDevice(kGfxRendererNull, kGfxCreateWithWorker);
    ASSERT_NE(device, nullptr);
    SetMainGfxDevice(device);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingClientWithWorker);
    device->InsertCPUFence();
    device->FinishRendering();
    EXPECT_EQ(CountThreadsNamed("VeltoGfxDeviceW"), before + 1);
    EXPECT_FALSE(IsBackendGfxDeviceOwnerThread()); // the worker holds the back end
    DestroyMainGfxDevice();
    EXPECT_EQ(ThreadsNamedAfterSettling("VeltoGfxDeviceW", before), before);
    SetGfxThreadingMode(kGfxThreadingDirect);
}
