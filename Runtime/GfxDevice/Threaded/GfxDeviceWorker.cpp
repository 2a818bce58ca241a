#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/RendererSelection.h"
#include "Runtime/GfxDevice/Threaded/GfxClientRecords.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"

#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/Core/Threads/LockFreeQueue.h"

#include <cstring>

namespace
{
constexpr uint32_t kPublishReadsEvery = 128;
// Tries of a synchronous wait before it sleeps.
constexpr int32_t kWaitSpinCount = 4000;

template <typename Record>
auto StateOfRecord(uint32_t word) -> decltype(Record::device)
{
    auto* record = reinterpret_cast<const Record*>(uintptr_t(word));
    return record != nullptr ? record->device : nullptr;
}

// 10118: the fixed words, the streams (buffers resolved to the device's), the ranges used in place.
[[gnu::always_inline]] inline bool DrawBuffersFromStream(CrossThreadCommandStream& stream, GfxRealDevice& device)
{
    uint32_t w[5];
    if (!ReadGfxValue(stream, w))
        return false;
    const int32_t streamCount = int32_t(w[1]), rangeCount = int32_t(w[2]);
    if (streamCount < 0 || rangeCount < 0)
        return false;
    // Earlier reads of a command may be overwritten once a later read waits: the streams are copied out
    // before the ranges are read, and the ranges, read last, are used in place.
    const GfxVertexStream* source = nullptr;
    if (streamCount > 0 &&
        (source = static_cast<const GfxVertexStream*>(stream.GetReadPointer(uint32_t(streamCount) * 8u))) == nullptr)
        return false;
    const DeviceVertexStreams streams(source, streamCount);
    const void* ranges = nullptr;
    if (rangeCount > 0 && (ranges = stream.GetReadPointer(uint32_t(rangeCount) * 32u)) == nullptr)
        return false;
    device.DrawBuffers(DeviceBuffer(reinterpret_cast<GfxBuffer*>(uintptr_t(w[0]))), streams.data, streamCount,
                       static_cast<const GfxDrawRange*>(ranges), rangeCount,
                       ResolveClientVertexDeclaration(device, reinterpret_cast<VertexDeclaration*>(uintptr_t(w[3]))),
                       w[4]);
    stream.PublishReads();
    return true;
}

bool ReadMatrix(CrossThreadCommandStream& stream, Matrix4x4f& matrix)
{
    const void* source = stream.GetReadPointer(64);
    if (source == nullptr)
        return false;
    std::memcpy(&matrix, source, 64);
    return true;
}
} // namespace

GfxDeviceWorker::GfxDeviceWorker(int32_t nestingLevels, CrossThreadCommandStream* clientStream)
    : m_CurrentStream(clientStream), m_ClientStream(clientStream), m_NestingLevels(nestingLevels)
{
    m_StatsCopy.ResetFrame();
    m_ProgramRequests = CreateLockFreeQueue(kLabelThread);
}

void GfxDeviceWorker::GetFrameStats(GfxDeviceStats& destination)
{
    std::lock_guard<std::mutex> lock(m_StatsMutex);
    destination.CopyDrawStats(m_StatsCopy);
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    StopThread();
    if (m_ProgramRequests != nullptr)
    {
        // A request still queued has a waiter: it gets no program rather than no answer.
        ProcessGpuProgramRequests(*m_ProgramRequests, nullptr);
        DestroyLockFreeQueue(m_ProgramRequests, kLabelThread);
    }
    if (m_Device != nullptr && GetBackendGfxDevice() == m_Device)
        SetBackendGfxDevice(nullptr);
    delete m_Device;
}

void GfxDeviceWorker::ReportUnhandledCommand(uint32_t lastCommand, uint32_t command, CrossThreadCommandStream&)
{
    EngineString message =
        FormatString("Gfx command not handled: %d (Last command: %d)", int32_t(command), int32_t(lastCommand));
    LogMessage(message.c_str(), 0, "", 0, kLogModeError);
}

GfxRealDevice* GfxDeviceWorker::Startup(int32_t renderer, bool startThread)
{
    // Every back end the factory makes drives real hardware (or none, for the null device).
    auto* device = static_cast<GfxRealDevice*>(CreateBackendGfxDevice(renderer));
    if (device == nullptr)
        return nullptr;
    return StartupWithDevice(device, startThread);
}

GfxRealDevice* GfxDeviceWorker::StartupWithDevice(GfxRealDevice* device, bool startThread)
{
    m_Device = device;
    SetBackendGfxDevice(device);
    if (!startThread)
        return device;
    m_Thread = new Thread();
    m_Thread->SetName(kThreadName);
    m_Thread->SetTempAllocatorSize(kThreadTempAllocatorSize);
    device->ReleaseThreadOwnership();
    if (!m_Thread->Start(&GfxDeviceWorker::ThreadMain, this, 0, GetThreadAffinity()))
    {
        // No render thread: the device stays with the caller.
        delete m_Thread;
        m_Thread = nullptr;
        device->AcquireThreadOwnership();
        TakeBackendGfxDeviceOwnership();
        return device;
    }
    m_Thread->SetPriority(GetThreadPriority());
    return device;
}

void* GfxDeviceWorker::ThreadMain(void* argument)
{
    auto* worker = static_cast<GfxDeviceWorker*>(argument);
    worker->m_Device->AcquireThreadOwnership();
    TakeBackendGfxDeviceOwnership();
    worker->m_Device->ActivateCurrentContext(1);
    worker->Run();
    return nullptr;
}

// The loop runs this inline: a call per command is a large part of a small command's cost.
[[gnu::always_inline]] inline bool GfxDeviceWorker::RunOneCommand(CrossThreadCommandStream& stream)
{
    uint32_t id;
    if (!ReadGfxValue(stream, id))
    {
        MarkDeviceLost();
        return false;
    }
    GfxRealDevice& device = *m_Device;
    bool ok = true;
    switch (id)
    {
    case kGfxCmd_InvalidateState:
        device.InvalidateState();
        break;
    case kGfxCmd_SetMaxQueuedFrames:
    {
        int32_t frames;
        if ((ok = ReadGfxValue(stream, frames)))
            device.SetMaxQueuedFrames(frames);
        break;
    }
    case kGfxCmd_Clear:
    {
        const void* block = stream.GetReadPointer(28);
        if ((ok = block != nullptr))
        {
            uint32_t words[7];
            std::memcpy(words, block, 28);
            float color[4];
            float depth;
            std::memcpy(color, &words[1], 16);
            std::memcpy(&depth, &words[5], 4);
            stream.PublishReads();
            device.Clear(words[0], color, depth, words[6]);
        }
        break;
    }
    case kGfxCmd_SetInvertCulling:
    case kGfxCmd_SetInvertProjectionMatrix:
    case kGfxCmd_SetSRGBWrite:
    case kGfxCmd_SetWireframe:
    case kGfxCmd_SetNegativeScaleWinding:
    {
        uint32_t word;
        if (!(ok = ReadGfxValue(stream, word)))
            break;
        // SetNegativeScaleWinding carries its flag in the low byte only.
        bool flag = id == kGfxCmd_SetNegativeScaleWinding ? (word & 0xFFu) != 0 : word != 0;
        if (id == kGfxCmd_SetInvertCulling)
            device.SetInvertCulling(flag);
        else if (id == kGfxCmd_SetInvertProjectionMatrix)
            device.SetInvertProjectionMatrix(flag);
        else if (id == kGfxCmd_SetSRGBWrite)
            device.SetSRGBWrite(flag);
        else if (id == kGfxCmd_SetWireframe)
            device.SetWireframe(flag);
        else
            device.SetNegativeScaleWinding(flag);
        break;
    }
    case kGfxCmd_SetForcedCullMode:
    {
        int32_t mode;
        if ((ok = ReadGfxValue(stream, mode)))
            device.SetForcedCullMode(mode);
        break;
    }
    case kGfxCmd_RenderTargetBarrier:
        device.RenderTargetBarrier();
        break;
    case kGfxCmd_SetWorldMatrix:
    case kGfxCmd_SetViewMatrix:
    case kGfxCmd_SetProjectionMatrix:
    {
        Matrix4x4f matrix;
        if (!(ok = ReadMatrix(stream, matrix)))
            break;
        if (id == kGfxCmd_SetWorldMatrix)
            device.SetWorldMatrix(matrix);
        else if (id == kGfxCmd_SetViewMatrix)
            device.SetViewMatrix(matrix);
        else
            device.SetProjectionMatrix(matrix);
        break;
    }
    case kGfxCmd_UpdateViewProjectionMatrix:
        device.UpdateViewProjectionMatrix();
        break;
    case kGfxCmd_SetViewport:
    case kGfxCmd_SetScissorRect:
    {
        GfxRectInt rect;
        if (!(ok = ReadGfxValue(stream, rect)))
            break;
        if (id == kGfxCmd_SetViewport)
            device.SetViewport(rect);
        else
            device.SetScissorRect(rect);
        break;
    }
    case kGfxCmd_DisableScissor:
        device.DisableScissor();
        break;
    // The state and draw commands of every draw call: here, not with the rarer resource commands.
    case kGfxCmd_SetBlendState:
    {
        uint32_t word;
        if ((ok = ReadGfxValue(stream, word)))
            device.SetBlendState(StateOfRecord<ClientBlendState>(word));
        break;
    }
    case kGfxCmd_SetDepthState:
    {
        uint32_t word;
        if ((ok = ReadGfxValue(stream, word)))
            device.SetDepthState(StateOfRecord<ClientDepthState>(word));
        break;
    }
    case kGfxCmd_SetRasterState:
    {
        uint32_t word;
        if ((ok = ReadGfxValue(stream, word)))
            device.SetRasterState(StateOfRecord<ClientRasterState>(word));
        break;
    }
    case kGfxCmd_SetStencilState:
    {
        uint32_t word;
        int32_t reference;
        if ((ok = ReadGfxValue(stream, word) && ReadGfxValue(stream, reference)))
            device.SetStencilState(StateOfRecord<ClientStencilState>(word), reference);
        break;
    }
    case kGfxCmd_DrawBuffers:
        ok = DrawBuffersFromStream(stream, device);
        break;
    case kGfxCmd_BeginFrame:
        device.BeginFrame();
        break;
    case kGfxCmd_EndFrame:
        device.EndFrame();
        break;
    case kGfxCmd_PresentFrame:
    {
        uint32_t words[3];
        if (!(ok = ReadGfxValue(stream, words)))
            break;
        stream.PublishReads();
        if (int32_t(words[1]) == -1)
            device.PresentFramePlatform();
        else
            device.PresentFrame(int32_t(words[1]));
        if ((words[0] & 0xFFu) != 0)
            Signal(m_PresentDone);
        // The frame's uploads are done: give back what staging them took.
        m_Scratch.clear();
        break;
    }
    case kGfxCmd_Flush:
        device.Flush();
        break;
    case kGfxCmd_FinishRendering:
        device.FinishRendering();
        Signal(m_CommandDone);
        break;
    case kGfxCmd_InsertCPUFence:
        stream.PublishReads();
        AdvanceFence();
        break;
    case kGfxCmd_ResetFrameStats:
        device.ResetFrameStats();
        break;
    case kGfxCmd_SetGlobalDepthBias:
    {
        float bias[2];
        if ((ok = ReadGfxValue(stream, bias)))
            device.SetGlobalDepthBias(bias[0], bias[1]);
        break;
    }
    case kGfxCmd_Quit:
        m_Quit.store(true);
        Signal(m_CommandDone);
        break;
    case kGfxCmd_ReleaseThreadOwnership:
        // The client gives the device back: this thread owns it again.
        device.AcquireThreadOwnership();
        TakeBackendGfxDeviceOwnership();
        Signal(m_CommandDone);
        break;
    case kGfxCmd_AcquireThreadOwnership:
        device.ReleaseThreadOwnership();
        Signal(m_CommandDone);
        break;
    default:
    {
        bool handled = false;
        ok = RunResourceCommand(id, stream, handled);
        if (handled)
            break;
        // Nothing of this command can be skipped safely: the rest of the stream is unreadable.
        if (!m_UnhandledReported)
        {
            ReportUnhandledCommand(m_LastCommand, id, stream);
            m_UnhandledReported = true;
        }
        MarkDeviceLost();
        return false;
    }
    }
    if (!ok)
    {
        MarkDeviceLost();
        return false;
    }
    m_LastCommand = id;
    return true;
}

bool GfxDeviceWorker::RunCommand(CrossThreadCommandStream& stream)
{
    return RunOneCommand(stream);
}

void GfxDeviceWorker::Run()
{
    CrossThreadCommandStream* stream = m_CurrentStream;
    if (stream == nullptr)
        return;
    if (stream->GetMode() == CrossThreadCommandStream::kModeRing)
    {
        uint32_t count = 0;
        // A read that has to wait publishes what was read first, so the writer never waits for room
        // that is only unpublished.
        while (!m_Quit.load() && !m_DeviceLost.load())
        {
            if (!RunOneCommand(*m_CurrentStream))
                break;
            if (++count == kPublishReadsEvery)
            {
                m_CurrentStream->PublishReads();
                count = 0;
            }
        }
        m_CurrentStream->PublishReads();
        return;
    }
    while (!m_Quit.load() && !m_DeviceLost.load() && stream->HasDataToRead())
        if (!RunCommand(*stream))
            break;
}

void GfxDeviceWorker::MarkDeviceLost()
{
    m_DeviceLost.store(true);
    // A writer waiting for room that will never be read gives up.
    if (m_ClientStream != nullptr)
        m_ClientStream->AbandonReader();
    // Nobody waits for an answer that will never come.
    m_CommandDone.Post();
    m_FenceDone.Post();
    m_PresentDone.Post();
    if (m_ProgramRequests != nullptr)
        ProcessGpuProgramRequests(*m_ProgramRequests, nullptr);
}

bool GfxDeviceWorker::Signal(Semaphore& semaphore)
{
    return semaphore.Post();
}

void GfxDeviceWorker::AdvanceFence()
{
    uint32_t next = m_FenceCounter.load() + 1;
    if (next == 0)
        next = 1; // 0 means "no fence"
    m_FenceCounter.store(next);
    Signal(m_FenceDone);
}

bool GfxDeviceWorker::WaitBriefly(Semaphore& semaphore)
{
    for (int32_t i = 0; i < kWaitSpinCount; ++i)
    {
        if (semaphore.TryWait())
            return true;
    }
    return semaphore.Wait();
}

bool GfxDeviceWorker::WaitForCommandDone()
{
    if (m_DeviceLost.load())
        return false;
    if (!WaitBriefly(m_CommandDone))
    {
        MarkDeviceLost();
        return false;
    }
    return !m_DeviceLost.load();
}

bool GfxDeviceWorker::WaitForPresentDone()
{
    if (m_DeviceLost.load())
        return false;
    if (!WaitBriefly(m_PresentDone))
    {
        MarkDeviceLost();
        return false;
    }
    return !m_DeviceLost.load();
}

void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    while (!m_DeviceLost.load() && int32_t(fence - m_FenceCounter.load()) > 0)
    {
        if (!m_FenceDone.Wait())
            MarkDeviceLost();
    }
}

void GfxDeviceWorker::StopThread()
{
    if (m_Thread == nullptr)
        return;
    if (!m_Quit.load() && !m_DeviceLost.load() && m_ClientStream != nullptr)
    {
        // The loop ends only at a quit command; the caller is the stream's writer, so it sends one.
        WriteGfxCommand(*m_ClientStream, kGfxCmd_Quit);
        m_ClientStream->PublishWrites();
    }
    m_Thread->Join(true);
    delete m_Thread;
    m_Thread = nullptr;
    if (m_Device != nullptr)
    {
        m_Device->AcquireThreadOwnership();
        TakeBackendGfxDeviceOwnership();
    }
}
