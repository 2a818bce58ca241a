#pragma once

// A back end that logs every call it receives with its decoded arguments: the oracle that shows a call
// reached the back end the same way directly, through a client without a worker, and through the worker
// thread. Objects it hands out get names in creation order, so logs of separate runs compare equal.

#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/GfxDevice/GfxDeviceDescs.h"
#include "Runtime/GfxDevice/Programs/ComputeResources.h"
#include "Runtime/GfxDevice/Programs/GfxPassPrograms.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Tests/FakePropertyTables.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gfxtest
{
inline uint32_t Checksum(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t sum = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        sum = (sum ^ bytes[i]) * 16777619u;
    return sum;
}

class CallLogDevice : public RecordingDevice
{
public:
    CallLogDevice()
    {
        // Its SetShaders takes values prepared on the main thread, as the OpenGL and Vulkan devices' do.
        m_AcceptsPreparedStageParams = true;
        m_Names[m_BackBufferColor] = "backColor";
        m_Names[m_BackBufferDepth] = "backDepth";
    }
    ~CallLogDevice() override
    {
        for (auto& entry : m_Surfaces)
            FreeWithLabel(entry, kLabelGfxDevice);
    }

    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Calls;
    }
    void Log(std::string call)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls.push_back(std::move(call));
    }
    std::string Name(const void* object)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (object == nullptr)
            return "null";
        auto found = m_Names.find(object);
        return found != m_Names.end() ? found->second : "unknown";
    }

    int acquired = 0;
    int released = 0;
    int contextActivations = 0;
    bool colorCreationSucceeds = true;

    void AcquireThreadOwnership() override { ++acquired; }
    void ReleaseThreadOwnership() override { ++released; }
    void ActivateCurrentContext(int32_t) override { ++contextActivations; }

    void InvalidateState() override
    {
        GfxDevice::InvalidateState();
        Log("InvalidateState");
    }
    void SetMaxQueuedFrames(int32_t frames) override { Log("SetMaxQueuedFrames " + std::to_string(frames)); }
    void SetInvertProjectionMatrix(bool enable) override
    {
        GfxDevice::SetInvertProjectionMatrix(enable);
        Log(std::string("SetInvertProjectionMatrix ") + (enable ? "1" : "0"));
    }
    void SetViewport(const GfxRectInt& r) override
    {
        Log("SetViewport " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
            std::to_string(r.height));
    }
    void SetScissorRect(const GfxRectInt& r) override
    {
        Log("SetScissorRect " + std::to_string(r.x) + " " + std::to_string(r.width));
    }
    void DisableScissor() override { Log("DisableScissor"); }
    void Clear(uint32_t flags, const float* color, float depth, uint32_t stencil) override
    {
        Log("Clear " + std::to_string(flags) + " " + std::to_string(color[0]) + " " + std::to_string(depth) + " " +
            std::to_string(stencil));
    }
    void PresentFramePlatform() override { Log("PresentFramePlatform"); }
    void PresentFrame(int32_t argument) override { Log("PresentFrame " + std::to_string(argument)); }
    void SetNegativeScaleWinding(bool negative) override { Log(negative ? "Winding 1" : "Winding 0"); }
    void FinishRendering() override { Log("FinishRendering"); }
    void BeginFrame() override { Log("BeginFrame"); }
    void EndFrame() override { Log("EndFrame"); }
    void SetInvertCulling(bool enable) override { Log(std::string("SetInvertCulling ") + (enable ? "1" : "0")); }
    void SetForcedCullMode(int32_t mode) override { Log("SetForcedCullMode " + std::to_string(mode)); }
    void SetWireframe(bool enable) override { Log(std::string("SetWireframe ") + (enable ? "1" : "0")); }
    void SetSRGBWrite(bool enable) override { Log(std::string("SetSRGBWrite ") + (enable ? "1" : "0")); }
    void SetGlobalDepthBias(float bias, float slope) override
    {
        Log("SetGlobalDepthBias " + std::to_string(bias) + " " + std::to_string(slope));
    }
    void SetWorldMatrix(const Matrix4x4f& m) override
    {
        GfxDevice::SetWorldMatrix(m);
        Log("SetWorldMatrix " + std::to_string(Checksum(&m, 64)));
    }
    void SetViewMatrix(const Matrix4x4f& m) override
    {
        GfxDevice::SetViewMatrix(m);
        Log("SetViewMatrix " + std::to_string(Checksum(&m, 64)));
    }
    void SetProjectionMatrix(const Matrix4x4f& m) override
    {
        GfxDevice::SetProjectionMatrix(m);
        Log("SetProjectionMatrix " + std::to_string(Checksum(&m, 64)));
    }

    DeviceBlendState* CreateBlendState(const GfxBlendStateDesc& desc) override
    {
        return NewState<DeviceBlendState>("blend", Checksum(&desc, sizeof(desc)));
    }
    DeviceDepthState* CreateDepthState(const GfxDepthStateDesc& desc) override
    {
        return NewState<DeviceDepthState>("depth", Checksum(&desc, sizeof(desc)));
    }
    DeviceStencilState* CreateStencilState(const GfxStencilStateDesc& desc) override
    {
        return NewState<DeviceStencilState>("stencil", Checksum(&desc, sizeof(desc)));
    }
    DeviceRasterState* CreateRasterState(const GfxRasterStateDesc& desc) override
    {
        return NewState<DeviceRasterState>("raster", Checksum(&desc, sizeof(desc)));
    }
    void SetBlendState(const DeviceBlendState* s) override { Log("SetBlendState " + Name(s)); }
    void SetDepthState(const DeviceDepthState* s) override { Log("SetDepthState " + Name(s)); }
    void SetRasterState(const DeviceRasterState* s) override { Log("SetRasterState " + Name(s)); }
    void SetStencilState(const DeviceStencilState* s, int32_t reference) override
    {
        Log("SetStencilState " + Name(s) + " " + std::to_string(reference));
    }

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* data) override
    {
        auto* buffer = new RecordedBuffer{desc, {}};
        buffer->bytes.assign(desc.size, 0);
        if (data != nullptr)
            std::memcpy(buffer->bytes.data(), data, desc.size);
        std::string name = NewName(buffer, "buffer");
        Log("CreateBuffer " + name + " " + std::to_string(desc.size) + " " +
            (data != nullptr ? std::to_string(Checksum(data, desc.size)) : std::string("nodata")));
        return reinterpret_cast<GfxBuffer*>(buffer);
    }
    void UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size) override
    {
        Log("UpdateBuffer " + Name(buffer) + " " + std::to_string(size) + " " +
            (data != nullptr ? std::to_string(Checksum(data, size)) : std::string("nodata")));
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t) override
    {
        return reinterpret_cast<RecordedBuffer*>(buffer)->bytes.data() + offset;
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t written) override
    {
        const auto& bytes = reinterpret_cast<RecordedBuffer*>(buffer)->bytes;
        Log("EndBufferWrite " + Name(buffer) + " " + std::to_string(written) + " " +
            std::to_string(Checksum(bytes.data(), bytes.size())));
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        Log("DeleteBuffer " + Name(buffer));
        delete reinterpret_cast<RecordedBuffer*>(buffer);
    }

    RenderSurfaceHandle AllocRenderSurface(bool color) override
    {
        auto* surface = static_cast<RenderSurface*>(CallocWithLabel(1, sizeof(RenderSurface), 16, kLabelGfxDevice));
        surface->isColor = color ? 1 : 0;
        surface->samples = 1;
        m_Surfaces.push_back(surface);
        Log("AllocRenderSurface " + NewName(surface, color ? "color" : "depth"));
        return surface;
    }
    void DeallocRenderSurface(RenderSurfaceHandle surface) override { Log("DeallocRenderSurface " + Name(surface)); }
    bool CreateColorSurfacePlatform(RenderSurface& s, int32_t format) override
    {
        Log("CreateColorSurfacePlatform " + Name(&s) + " " + std::to_string(s.width) + "x" + std::to_string(s.height) +
            " " + std::to_string(format));
        return colorCreationSucceeds;
    }
    bool CreateDepthSurfacePlatform(RenderSurface& s, int32_t format) override
    {
        Log("CreateDepthSurfacePlatform " + Name(&s) + " " + std::to_string(s.width) + "x" + std::to_string(s.height) +
            " " + std::to_string(format));
        return true;
    }
    void DestroyRenderSurfacePlatform(RenderSurface& s) override { Log("DestroyRenderSurfacePlatform " + Name(&s)); }
    void DiscardContents(RenderSurfaceHandle s) override { Log("DiscardContents " + Name(s)); }
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override
    {
        RecordingDevice::SetRenderTargetsImpl(setup);
        std::string call = "SetRenderTargets " + std::to_string(setup.colorCount);
        for (int32_t i = 0; i < setup.colorCount; ++i)
            call += " " + Name(setup.color[i]);
        Log(call + " depth " + Name(setup.depth) + " mip " + std::to_string(setup.mipLevel));
    }

    void UploadTexture2D(TextureID id, int32_t dimension, const void* data, size_t size, int32_t width, int32_t height,
                         int32_t format, int32_t mips, uint32_t flags, int32_t colorSpace) override
    {
        Log("UploadTexture2D " + std::to_string(id) + " " + std::to_string(dimension) + " " + std::to_string(size) +
            " " + std::to_string(Checksum(data, size)) + " " + std::to_string(width) + "x" + std::to_string(height) +
            " " + std::to_string(format) + " " + std::to_string(mips) + " " + std::to_string(flags) + " " +
            std::to_string(colorSpace));
    }
    void UploadTextureCube(TextureID id, const void* data, int32_t faceSize, uint32_t flags, size_t size,
                           int32_t format, int32_t mips, int32_t colorSpace) override
    {
        Log("UploadTextureCube " + std::to_string(id) + " " + std::to_string(faceSize) + " " + std::to_string(size) +
            " " + std::to_string(Checksum(data, size)) + " " + std::to_string(flags) + " " + std::to_string(format) +
            " " + std::to_string(mips) + " " + std::to_string(colorSpace));
    }
    void DeleteTexture(TextureID id) override { Log("DeleteTexture " + std::to_string(id)); }

    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override
    {
        m_Declarations.push_back(std::make_unique<VertexDeclaration>());
        NewName(m_Declarations.back().get(), "decl");
        (void)layout;
        return m_Declarations.back().get();
    }
    void DrawBuffers(GfxBuffer* index, const GfxVertexStream* streams, int32_t streamCount, const GfxDrawRange* ranges,
                     int32_t rangeCount, VertexDeclaration* declaration, uint32_t flags) override
    {
        std::string call = "DrawBuffers " + Name(index);
        for (int32_t i = 0; i < streamCount; ++i)
            call += " " + Name(streams[i].buffer) + "/" + std::to_string(streams[i].stride);
        for (int32_t i = 0; i < rangeCount; ++i)
            call += " [" + std::to_string(ranges[i].topology) + " " + std::to_string(ranges[i].indexCount) + "]";
        Log(call + " " + Name(declaration) + " " + std::to_string(flags));
    }

    void IssuePluginEvent(PluginEventCallback callback, int32_t eventId) override
    {
        Log("IssuePluginEvent " + std::to_string(eventId));
        GfxDevice::IssuePluginEvent(callback, eventId);
    }
    void IssuePluginEventAndData(PluginEventAndDataCallback callback, int32_t eventId, void* data, size_t size) override
    {
        Log("IssuePluginEventAndData " + std::to_string(eventId) + " " + std::to_string(size) + " " +
            (size > 0 ? std::to_string(Checksum(data, size)) : std::string("address")));
        GfxDevice::IssuePluginEventAndData(callback, eventId, data, size);
    }

    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* destination) override
    {
        Log("CaptureScreenshot " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + "x" +
            std::to_string(height));
        for (int32_t i = 0; i < width * height * 4; ++i)
            destination[i] = uint8_t(i * 7 + x);
        return true;
    }

    void ImmediateBegin(int32_t topology, uint32_t channels) override
    {
        Log("ImmediateBegin " + std::to_string(topology) + " " + std::to_string(channels));
    }
    void ImmediateVertex(float x, float y, float z) override
    {
        Log("ImmediateVertex " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    }
    void ImmediateColor(float r, float, float, float a) override
    {
        Log("ImmediateColor " + std::to_string(r) + " " + std::to_string(a));
    }
    void ImmediateTexCoord(int32_t unit, float x, float, float) override
    {
        Log("ImmediateTexCoord " + std::to_string(unit) + " " + std::to_string(x));
    }
    void ImmediateEnd() override { Log("ImmediateEnd"); }
    void CopyTexture(TextureID source, TextureID destination) override
    {
        Log("CopyTexture " + std::to_string(source) + " " + std::to_string(destination));
    }
    void CopyTextureRegion(TextureID source, int32_t a, int32_t, int32_t, int32_t, int32_t, int32_t,
                           TextureID destination, int32_t, int32_t, int32_t, int32_t last) override
    {
        Log("CopyTextureRegion " + std::to_string(source) + " " + std::to_string(a) + " " +
            std::to_string(destination) + " " + std::to_string(last));
    }
    void SetTextureName(TextureID id, const char* name) override
    {
        Log("SetTextureName " + std::to_string(id) + " " + name);
    }
    void SetBufferName(GfxBuffer* buffer, const char* name) override
    {
        Log("SetBufferName " + Name(buffer) + " " + name);
    }
    void MarkColorSurface(RenderSurfaceHandle surface, bool flag) override
    {
        Log("MarkColorSurface " + Name(surface) + (flag ? " 1" : " 0"));
    }
    void ReuseDepthSurface(RenderSurfaceHandle surface, int32_t kind, uint32_t a, uint32_t, uint32_t,
                           uint32_t d) override
    {
        Log("ReuseDepthSurface " + Name(surface) + " " + std::to_string(kind) + " " + std::to_string(a) + " " +
            std::to_string(d));
    }
    void GenerateRenderTextureMips(RenderSurfaceHandle surface) override
    {
        Log("GenerateRenderTextureMips " + Name(surface));
    }
    void DrawNullGeometry(int32_t topology, int32_t vertices, int32_t instances) override
    {
        Log("DrawNullGeometry " + std::to_string(topology) + " " + std::to_string(vertices) + " " +
            std::to_string(instances));
    }
    void DrawIndexedNullGeometry(int32_t topology, GfxBuffer* index, int32_t count, int32_t instances,
                                 int32_t first) override
    {
        Log("DrawIndexedNullGeometry " + std::to_string(topology) + " " + Name(index) + " " + std::to_string(count) +
            " " + std::to_string(instances) + " " + std::to_string(first));
    }
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID id) override
    {
        Log("SetRandomWriteTargetBuffer " + std::to_string(index) + " " + std::to_string(id));
    }
    void ClearRandomWriteTargets() override { Log("ClearRandomWriteTargets"); }

    // Programs, shader properties and the other commands that carry their own data.
    GpuProgram* CreateGpuProgram(int32_t type, const void* data, size_t size, void* word) override
    {
        auto* program = new GpuProgram();
        program->SetProgramKind(type);
        Log("CreateGpuProgram " + NewName(program, "program") + " " + std::to_string(type) + " " +
            std::to_string(Checksum(data, size)) + " " + Name(word));
        return program;
    }
    void DestroyGpuProgram(GpuProgram* program) override
    {
        Log("DestroyGpuProgram " + Name(program));
        delete program;
    }
    void DestroySubProgram(SubProgram* program) override { Log("DestroySubProgram " + Name(program)); }
    void SetShaderPropertiesShared(const ShaderPropertyTable* table) override
    {
        Log("SetShaderPropertiesShared " + TableText(table));
    }
    void SetShaderPropertiesCopied(const ShaderPropertyTable* table) override
    {
        Log("SetShaderPropertiesCopied " + TableText(table));
    }
    // What a pass binds, with each stage's values (prepared here when the caller did not).
    void SetShaders(const GfxPassPrograms& programs) override { LogShaders(programs, true); }
    void SetShadersMainThread(const GfxPassPrograms& programs) override { LogShaders(programs, false); }
    void SetStageExtraBindings(int32_t stage, int32_t count, const int32_t* entries) override
    {
        Log("SetStageExtraBindings " + std::to_string(stage) + " " + std::to_string(count) + " " +
            std::to_string(Checksum(entries, size_t(count) * 8)));
    }
    void UpdateConstantBuffer(int32_t name, int32_t size, const void* data) override
    {
        Log("UpdateConstantBuffer " + std::to_string(name) + " " + std::to_string(size) + " " +
            (data != nullptr ? std::to_string(Checksum(data, size_t(size))) : std::string("nodata")));
    }
    // Geometry jobs run in the base's state. Handles are each side's own and not logged; a release shows
    // in the EndBufferWrite calls it makes (a stale handle's makes none).
    void ScheduleGeometryJob(GeometryJobFunction function, GfxGeometryJobRequest* requests, int32_t count) override
    {
        std::string call = "ScheduleGeometryJob";
        for (int32_t i = 0; i < count; ++i)
            call += " " + Name(requests[i].vertexBuffer) + ":" + std::to_string(requests[i].vertexBytes) + " " +
                    Name(requests[i].indexBuffer) + ":" + std::to_string(requests[i].indexBytes);
        Log(call);
        GfxDevice::ScheduleGeometryJob(function, requests, count);
    }
    void ReleaseGeometryJob(uint32_t handle) override { GfxDevice::ReleaseGeometryJob(handle); }
    void ReleaseAllGeometryJobs() override
    {
        Log("ReleaseAllGeometryJobs");
        GfxDevice::ReleaseAllGeometryJobs();
    }
    void SkinOnGPU(GpuSkin* skin, const GpuSkinData* data) override
    {
        Log("SkinOnGPU " + Name(skin) + " " + Name(data));
    }
    void ApplyGPUSkinning(void* destination, int32_t count, const void* source, const void* bones, size_t size,
                          uint32_t flags) override
    {
        Log("ApplyGPUSkinning " + Name(destination) + " " + std::to_string(count) + " " + Name(source) + " " +
            Name(bones) + " " + std::to_string(size) + " " + std::to_string(flags));
    }
    void UploadTexture2DArray(TextureID id, const void* data, size_t size, int32_t width, int32_t height,
                              int32_t slices, int32_t format, int32_t mips, uint32_t flags, int32_t colorSpace) override
    {
        LogArrayUpload("UploadTexture2DArray", id, data, size * size_t(slices), width, height, slices, format, mips,
                       flags, colorSpace);
    }
    void UploadTextureCubeArray(TextureID id, const void* data, size_t size, int32_t width, int32_t height,
                                int32_t slices, int32_t format, int32_t mips, uint32_t flags,
                                int32_t colorSpace) override
    {
        LogArrayUpload("UploadTextureCubeArray", id, data, size * 6 * size_t(slices), width, height, slices, format,
                       mips, flags, colorSpace);
    }
    TileSize CreateSparseTexture(TextureID id, int32_t width, int32_t height, int32_t format, int32_t mips) override
    {
        Log("CreateSparseTexture " + std::to_string(id) + " " + std::to_string(width) + "x" + std::to_string(height) +
            " " + std::to_string(format) + " " + std::to_string(mips));
        return {width / 4, height / 8};
    }
    void UploadSparseTextureTile(TextureID id, int32_t x, int32_t y, int32_t mip, const void* data, size_t size,
                                 int32_t pitch) override
    {
        Log("UploadSparseTextureTile " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
            std::to_string(mip) + " " + std::to_string(size) + " " + std::to_string(pitch) + " " +
            (data != nullptr ? std::to_string(Checksum(data, size)) : std::string("nodata")));
    }
    void DrawBuffersIndirect(GfxBuffer* index, const GfxVertexStream* streams, int32_t count,
                             VertexDeclaration* declaration, uint32_t a, int32_t b, ComputeBufferID arguments,
                             uint32_t offset) override
    {
        std::string call = "DrawBuffersIndirect " + Name(index) + " " + Name(declaration);
        for (int32_t i = 0; i < count; ++i)
            call += " " + Name(streams[i].buffer) + "/" + std::to_string(streams[i].stride);
        Log(call + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(arguments) + " " +
            std::to_string(offset));
    }
    void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size, size_t offset) override
    {
        Log("SetComputeBufferData " + std::to_string(id) + " " + std::to_string(size) + " " + std::to_string(offset) +
            " " + std::to_string(Checksum(data, size)));
    }
    void GetComputeBufferData(ComputeBufferID id, void* destination, size_t size, size_t offset) override
    {
        Log("GetComputeBufferData " + std::to_string(id) + " " + std::to_string(size) + " " + std::to_string(offset));
        for (size_t i = 0; i < size; ++i)
            static_cast<uint8_t*>(destination)[i] = uint8_t(id + offset + i);
    }
    ComputeProgramHandle* CreateComputeProgram(const uint8_t* code, size_t size) override
    {
        m_States.push_back(std::make_unique<int32_t>(0));
        auto* program = reinterpret_cast<ComputeProgramHandle*>(m_States.back().get());
        Log("CreateComputeProgram " + NewName(program, "kernel") + " " + std::to_string(size) + " " +
            std::to_string(Checksum(code, size)));
        return program;
    }
    void DestroyComputeProgram(ComputeProgramHandle*& program) override
    {
        Log("DestroyComputeProgram " + Name(program));
        program = nullptr;
    }
    void ResolveComputeProgramResources(ComputeProgramHandle* program, ComputeResourceReflection* reflection) override
    {
        Log("ResolveComputeProgramResources " + Name(program) + " " + Name(reflection));
    }
    void PrepareComputeProgram(ComputeProgramHandle* program) override
    {
        Log("PrepareComputeProgram " + Name(program));
    }
    void DispatchComputeProgram(ComputeProgramHandle* program, int32_t x, int32_t y, int32_t z) override
    {
        Log("DispatchComputeProgram " + Name(program) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
            std::to_string(z));
    }
    void DispatchComputeProgramIndirect(ComputeProgramHandle* program, ComputeBufferID arguments,
                                        uint32_t offset) override
    {
        Log("DispatchComputeProgramIndirect " + Name(program) + " " + std::to_string(arguments) + " " +
            std::to_string(offset));
    }
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, ComputeBufferID* ids) override
    {
        std::string call = "CreateComputeConstantBuffers";
        for (int32_t i = 0; i < count; ++i)
        {
            ids[i] = ++m_ConstantBufferIds;
            call += " " + std::to_string(ids[i]) + ":" + std::to_string(sizes[i]);
        }
        Log(call);
    }
    void DestroyComputeConstantBuffers(int32_t count, const ComputeBufferID* ids) override
    {
        Log("DestroyComputeConstantBuffers " + IdList(count, ids));
    }
    void UpdateComputeConstantBuffers(int32_t count, const ComputeBufferID* ids, const uint32_t* a, const uint32_t*,
                                      const uint8_t*) override
    {
        Log("UpdateComputeConstantBuffers " + IdList(count, ids) + " " + std::to_string(a != nullptr ? a[0] : 0));
    }
    void UpdateComputeResources(const ComputeResources& r) override
    {
        std::string call = "UpdateComputeResources";
        auto add = [&](auto value) { call += " " + std::to_string(value); };
        auto addCounter = [&](const ComputeBufferCounter& c)
        { call += " " + std::to_string(c.bindpoint) + "@" + std::to_string(c.offset); };
        call += " textures";
        for (int32_t i = 0; i < r.textureCount; ++i)
            add(r.textureIds[i]), add(r.textureDimensions[i]), add(r.textureBindPoints[i]);
        call += " samplers";
        for (int32_t i = 0; i < r.samplerCount; ++i)
            add(r.builtinSamplers[i]);
        call += " inputs";
        for (int32_t i = 0; i < r.inputCount; ++i)
            add(r.inputIds[i]), add(r.inputBindPoints[i]), addCounter(r.inputCounters[i]);
        call += " outputs";
        for (int32_t i = 0; i < r.outputCount; ++i)
            add(r.outputBufferIds[i]), add(r.outputTextureIds[i]), add(r.outputTextureDimensions[i]),
                add(r.outputBindPoints[i]), addCounter(r.outputCounters[i]);
        Log(call);
    }
    void* SendVRDeviceEvent(int32_t code, void* data) override
    {
        Log("SendVRDeviceEvent " + std::to_string(code) + " " + Name(data));
        return nullptr;
    }
    void AsyncUploadProcess(int32_t mode, uint32_t a, uint32_t b) override
    {
        Log("AsyncUploadProcess " + std::to_string(mode) + " " + std::to_string(a) + " " + std::to_string(b));
    }
    void AsyncUploadWait(uint32_t a, void* asset, uint32_t stamp, uint32_t b) override
    {
        Log("AsyncUploadWait " + std::to_string(a) + " " + Name(asset) + " " + std::to_string(stamp) + " " +
            std::to_string(b));
    }
    // Names an object the test made, so calls that carry it log a name.
    void NameObject(const void* object, const char* name)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Names[object] = name;
    }

private:
    std::string TableText(const ShaderPropertyTable* table)
    {
        std::string text;
        for (const auto& entry : FakeTable::Of(table)->values)
            text += std::to_string(entry.first.first) + ":" + std::to_string(entry.first.second) + "=" +
                    std::to_string(Checksum(entry.second.data(), entry.second.size() * 4)) + " ";
        return text;
    }
    void LogShaders(const GfxPassPrograms& programs, bool prepared)
    {
        std::string call = "SetShaders";
        dynamic_array<uint8_t> values;
        for (int stage = 0; stage < GfxPassPrograms::kStageCount; ++stage)
        {
            call += " " + Name(programs.programs[stage]);
            if (programs.programs[stage] == nullptr)
                continue;
            const uint8_t* bytes = programs.values[stage];
            uint32_t size = programs.valueSizes[stage];
            if (!prepared)
            {
                values.resize_uninitialized(0);
                if (programs.parameters[stage] != nullptr)
                    programs.parameters[stage]->PrepareValues(programs.localProperties, programs.globalProperties,
                                                              values, 0, nullptr, nullptr);
                bytes = values.data();
                size = values.size();
            }
            call += "/" + std::to_string(size) + "/" + std::to_string(Checksum(bytes, size));
        }
        Log(call);
    }
    void LogArrayUpload(const char* name, TextureID id, const void* data, size_t total, int32_t width, int32_t height,
                        int32_t slices, int32_t format, int32_t mips, uint32_t flags, int32_t colorSpace)
    {
        Log(std::string(name) + " " + std::to_string(id) + " " + std::to_string(width) + "x" + std::to_string(height) +
            "x" + std::to_string(slices) + " " + std::to_string(format) + " " + std::to_string(mips) + " " +
            std::to_string(flags) + " " + std::to_string(colorSpace) + " " + std::to_string(Checksum(data, total)));
    }
    static std::string IdList(int32_t count, const ComputeBufferID* ids)
    {
        std::string text;
        for (int32_t i = 0; i < count; ++i)
            text += (i > 0 ? "," : "") + std::to_string(ids[i]);
        return text;
    }
    std::string NewName(const void* object, const char* kind)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::string name = std::string(kind) + std::to_string(++m_Counts[kind]);
        m_Names[object] = name;
        return name;
    }
    // One object per description, as back ends keep them; only the first request is logged.
    template <typename State>
    State* NewState(const char* kind, uint32_t checksum)
    {
        const std::string key = std::string(kind) + std::to_string(checksum);
        auto found = m_StateByDescription.find(key);
        if (found != m_StateByDescription.end())
            return reinterpret_cast<State*>(found->second);
        m_States.push_back(std::make_unique<int32_t>(0));
        m_StateByDescription[key] = m_States.back().get();
        auto* state = reinterpret_cast<State*>(m_States.back().get());
        Log(std::string("Create ") + NewName(state, kind) + " " + std::to_string(checksum));
        return state;
    }

    std::mutex m_Mutex;
    std::vector<std::string> m_Calls;
    std::map<const void*, std::string> m_Names;
    std::map<std::string, int> m_Counts;
    std::vector<std::unique_ptr<int32_t>> m_States;
    std::map<std::string, int32_t*> m_StateByDescription;
    std::vector<std::unique_ptr<VertexDeclaration>> m_Declarations;
    std::vector<RenderSurfaceHandle> m_Surfaces;
    ComputeBufferID m_ConstantBufferIds = 100;
};
} // namespace gfxtest
