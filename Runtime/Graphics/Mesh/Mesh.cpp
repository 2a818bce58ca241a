#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Runtime/Core/Containers/TaggedIndexAllocator.h"
#include "Runtime/Core/Logging/LogMessage.h"
#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Text/FormatString.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/TriangleStripifier.h"
#include "Runtime/Objects/Messages/BuiltinMessages.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/PlayMode.h"
#include "Runtime/Objects/Registration/CoreClassRegistration.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace
{
TaggedIndexAllocator* s_MeshIDGenerator = nullptr;

void CreateMeshIDGeneratorHook(void*)
{
    CreateMeshIDGenerator();
}
void DestroyMeshIDGeneratorHook(void*)
{
    DestroyMeshIDGenerator();
}
RegisterRuntimeInitializeAndCleanup s_MeshIDGeneratorPair(CreateMeshIDGeneratorHook, DestroyMeshIDGeneratorHook, 0);

constexpr const char* kEditModeInstanceError =
    "Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please use "
    "MeshFilter.sharedMesh instead.";

const AABB kZeroBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

// Six running floats the compiler keeps in registers; the strided byte pointer would otherwise make it
// reload the box after every store.
void EncapsulateStrided(BoundsMinMax& box, const uint8_t* p, uint32_t stride, uint32_t count)
{
    if (stride == sizeof(Vector3f))
    {
        // Positions alone: a plain array the compiler vectorises.
        const Vector3f* positions = reinterpret_cast<const Vector3f*>(p);
        BoundsMinMax local = box;
        for (uint32_t i = 0; i < count; ++i)
            local.Encapsulate(positions[i]);
        box = local;
        return;
    }
    float minX = box.m_Min.x, minY = box.m_Min.y, minZ = box.m_Min.z;
    float maxX = box.m_Max.x, maxY = box.m_Max.y, maxZ = box.m_Max.z;
    for (uint32_t i = 0; i < count; ++i, p += stride)
    {
        float v[3];
        std::memcpy(v, p, sizeof(v));
        minX = v[0] < minX ? v[0] : minX;
        minY = v[1] < minY ? v[1] : minY;
        minZ = v[2] < minZ ? v[2] : minZ;
        maxX = v[0] > maxX ? v[0] : maxX;
        maxY = v[1] > maxY ? v[1] : maxY;
        maxZ = v[2] > maxZ ? v[2] : maxZ;
    }
    box.m_Min = Vector3f(minX, minY, minZ);
    box.m_Max = Vector3f(maxX, maxY, maxZ);
}
} // namespace

void CreateMeshIDGenerator()
{
    if (s_MeshIDGenerator == nullptr)
        s_MeshIDGenerator = VELTO_NEW(TaggedIndexAllocator, kLabelGeometry)(kLabelGeometry);
}

void DestroyMeshIDGenerator()
{
    VELTO_DELETE(s_MeshIDGenerator, kLabelGeometry);
    s_MeshIDGenerator = nullptr;
}

bool HasMeshIDGenerator()
{
    return s_MeshIDGenerator != nullptr;
}

const StreamLayout& SkinnedStreamLayout()
{
    static const StreamLayout layout = {{kSkinnedStream0Channels, kSkinnedStream1Channels, 0, 0}};
    return layout;
}

Mesh::Mesh(MemoryLabel label, CreationMode mode)
    : NamedObject(label, mode), m_BoneNameHashes(label), m_PerBoneBounds(label)
{
    const MemoryLabel shared = GetAllocationManager().GetCorrespondingThreadLabel(label);
    m_Data = CreateMeshDataBlock(shared);
    m_Data->subMeshes.push_back(SubMesh());
    m_Buffers = VELTO_NEW_ALIGNED(MeshBuffers, shared, 16)(shared);
}

Mesh::~Mesh()
{
    // A mesh destroyed without its clean-up still drops what it shares.
    ReleaseIfNotNull(m_Buffers);
    ReleaseMeshDataBlock(m_Data);
    m_CollisionMesh.Cleanup();
    m_Users.Clear();
    m_Listeners.Clear();
    if (m_MeshID != 0 && s_MeshIDGenerator != nullptr)
        s_MeshIDGenerator->Free(m_MeshID);
}

void Mesh::RegisterClass()
{
    RegisterCoreClassOf<Mesh>("Mesh", CoreClassFactory::Default);
}

MeshDataBlock* Mesh::AcquireMeshDataBlock()
{
    m_Data->Retain();
    return m_Data;
}

MeshBuffers* Mesh::AcquireMeshBuffers()
{
    m_Buffers->Retain();
    return m_Buffers;
}

void Mesh::UnshareMeshData()
{
    if (m_Data->RefCount() == 1)
        return;
    const MemoryLabel label = GetAllocationManager().GetCorrespondingThreadLabel(GetMemoryLabel());
    MeshDataBlock* copy = VELTO_NEW_ALIGNED(MeshDataBlock, label, 16)(m_Data->GetMemoryLabel(), *m_Data);
    ReleaseMeshDataBlock(m_Data);
    m_Data = copy;
}

void Mesh::UnshareMeshBuffers()
{
    if (m_Buffers->RefCount() == 1)
        return;
    const MemoryLabel label = GetAllocationManager().GetCorrespondingThreadLabel(GetMemoryLabel());
    MeshBuffers* copy = VELTO_NEW_ALIGNED(MeshBuffers, label, 16)(m_Buffers->GetMemoryLabel(), *m_Buffers);
    m_Buffers->Release();
    m_Buffers = copy;
}

const uint16_t* Mesh::GetSubMeshIndexPointer(uint32_t subMesh) const
{
    const dynamic_array<uint8_t>& indices = m_Data->indexBuffer;
    const uint32_t firstByte = m_Data->subMeshes[subMesh].firstByte;
    if (indices.empty() || firstByte >= indices.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(indices.data() + firstByte);
}

uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t count = 0;
    for (const SubMesh& subMesh : m_Data->subMeshes)
    {
        const uint32_t n = subMesh.indexCount;
        switch (subMesh.topology)
        {
        case kPrimitiveTriangles:
            count += n / 3;
            break;
        case kPrimitiveTriangleStrip:
            count += n > 2 ? n - 2 : 0;
            break;
        case kPrimitiveQuads:
            count += (n / 4) * 2;
            break;
        case kPrimitiveLines:
            count += n / 2;
            break;
        case kPrimitiveLineStrip:
            count += n > 1 ? n - 1 : 0;
            break;
        case kPrimitivePoints:
            count += n;
            break;
        default:
            break;
        }
    }
    return count;
}

uint32_t Mesh::GetTriangleCount() const
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_Data->subMeshes.size(); ++i)
    {
        const SubMesh& subMesh = m_Data->subMeshes[i];
        if (subMesh.topology == kPrimitiveTriangles)
            count += subMesh.indexCount / 3;
        else if (subMesh.topology == kPrimitiveTriangleStrip)
        {
            const uint16_t* indices = GetSubMeshIndexPointer(i);
            if (indices != nullptr &&
                subMesh.firstByte + uint64_t(subMesh.indexCount) * 2 <= m_Data->indexBuffer.size())
                count += CountStripTriangles(indices, subMesh.indexCount);
        }
    }
    return count;
}

uint32_t Mesh::GetTopologyMask() const
{
    uint32_t mask = 0;
    for (const SubMesh& subMesh : m_Data->subMeshes)
        if (subMesh.topology >= 0 && subMesh.topology < 32)
            mask |= 1u << subMesh.topology;
    return mask;
}

MeshDrawRange Mesh::GetSubMeshDrawRange(uint32_t index, bool stripsAreConverted) const
{
    const SubMesh& subMesh = m_Data->subMeshes[index];
    MeshDrawRange range = {
        subMesh.topology, subMesh.firstByte, subMesh.indexCount, 0, subMesh.firstVertex, subMesh.vertexCount, {0, 0}};
    const bool converted =
        stripsAreConverted ? subMesh.topology == kPrimitiveTriangleStrip : subMesh.topology == kPrimitiveQuads;
    if (converted)
    {
        range.topology = kPrimitiveTriangles;
        range.firstByte = subMesh.convertedFirstByte;
        range.indexCount = subMesh.convertedIndexCount;
    }
    return range;
}

StreamLayout Mesh::GetStreamLayout() const
{
    if (!m_Data->skin.empty() || !m_Shapes.channels.empty())
        return SkinnedStreamLayout();
    StreamLayout layout = m_Data->vertexData.GetStreamHeads();
    layout.channelMasks[0] =
        kAllShaderChannels & ~(layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3]);
    return layout;
}

int32_t Mesh::FindLastTexCoordChannel(int32_t channel) const
{
    if (channel < kShaderChannelTexCoord0)
        return -1;
    for (int32_t c = std::min<int32_t>(channel, kShaderChannelTexCoord3); c >= kShaderChannelTexCoord0; --c)
        if (m_Data->vertexData.HasChannel(uint32_t(c)))
            return c;
    return -1;
}

void Mesh::GetVertexDataInfo(VertexDataInfo& out) const
{
    const VertexData& data = m_Data->vertexData;
    std::memcpy(out.channels, data.GetChannels(), sizeof(out.channels));
    std::memcpy(out.streams, data.GetStreams(), sizeof(out.streams));
    out.data = const_cast<uint8_t*>(data.GetData());
    out.dataSize = data.GetDataSize();
    out.vertexCount = data.GetVertexCount();
}

StridedPointer Mesh::GetColor32Begin() const
{
    const VertexData& data = m_Data->vertexData;
    const ChannelInfo& info = data.GetChannel(kShaderChannelColor);
    if (info.dimension < 4 || info.format != kChannelFormatColor || data.GetData() == nullptr)
        return StridedPointer{};
    return StridedPointer{const_cast<uint8_t*>(data.GetChannelData(kShaderChannelColor)),
                          data.GetChannelStride(kShaderChannelColor)};
}

StridedPointer Mesh::GetColor32End() const
{
    StridedPointer begin = GetColor32Begin();
    if (begin.pointer != nullptr)
        begin.pointer += size_t(begin.stride) * GetVertexCount();
    return begin;
}

void Mesh::SetChannelsDirty(uint32_t channels, bool indicesChanged)
{
    if (channels != 0)
        m_Flags |= kMeshVerticesDirty;
    if (indicesChanged)
        m_Flags |= kMeshIndicesDirty;
    if ((channels & (1u << kShaderChannelVertex)) != 0 || indicesChanged)
    {
        m_CollisionMesh.MarkOutOfDate();
        m_PerBoneBounds.clear();
    }
    SendMessageToUsers(g_DidModifyMeshMessage);
}

void Mesh::MarkDynamic()
{
    if ((m_Flags & kMeshDynamic) != 0)
        return;
    m_Flags |= kMeshDynamic;
    SetChannelsDirty(m_Data->vertexData.GetChannelMask(), true);
}

void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::SetSubMeshBounds(uint32_t subMesh, const AABB& bounds)
{
    m_Data->subMeshes[subMesh].localAABB = bounds;
    NotifyBoundsChanged();
}

AABB Mesh::BoundsFromMinMax(const BoundsMinMax& box)
{
    // A box that nothing was added to (no readable positions) is zero, never the empty box's infinities.
    if (!(box.m_Min.x <= box.m_Max.x && box.m_Min.y <= box.m_Max.y && box.m_Min.z <= box.m_Max.z))
        return kZeroBounds;
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}

void Mesh::RecalculateBounds()
{
    UnshareMeshData();
    BoundsMinMax box = BoundsMinMax::empty;
    const uint32_t vertexCount = GetVertexCount();
    const StridedPointer positions = GetChannelVector3(kShaderChannelVertex);
    if (positions.pointer != nullptr)
    {
        EncapsulateStrided(box, positions.pointer, positions.stride, vertexCount);
        for (const BlendShapeVertex& delta : m_Shapes.vertices)
        {
            // Deltas read from files are unchecked here; one past the vertices adds nothing.
            if (delta.index >= vertexCount)
                continue;
            Vector3f v;
            std::memcpy(&v, positions.pointer + size_t(positions.stride) * delta.index, sizeof(v));
            box.Encapsulate(v + delta.vertex);
        }
    }
    m_LocalAABB = vertexCount == 0 ? kZeroBounds : BoundsFromMinMax(box);
    for (uint32_t i = 0; i < m_Data->subMeshes.size(); ++i)
        CalculateSubMeshBounds(i);
    NotifyBoundsChanged();
}

void Mesh::RecalculateSubMeshBounds(uint32_t subMesh)
{
    UnshareMeshData();
    CalculateSubMeshBounds(subMesh);
    NotifyBoundsChanged();
}

void Mesh::NotifyBoundsChanged()
{
    SendMessageToUsers(g_DidModifyMeshBoundsMessage);
    m_Listeners.ForEach([this](void* listener) { static_cast<IMeshListener*>(listener)->OnMeshBoundsChanged(*this); });
}

void Mesh::SendMessageToUsers(const MessageDescriptor& message)
{
    m_Users.ForEach(
        [&](void* user)
        {
            MessageData data;
            // Only the delete message names its parameter type; the others carry the mesh without one.
            data.type = message.parameterType;
            data.data = reinterpret_cast<uintptr_t>(this);
            SendMessageToObject(*static_cast<Object*>(user), message, data);
        });
}

void Mesh::SwapIndexBytes()
{
    UnshareMeshData();
    dynamic_array<uint8_t>& bytes = m_Data->indexBuffer;
    for (uint32_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channels)
{
    ResizeVertices(vertexCount, channels, GetStreamLayout());
}

void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channels, const StreamLayout& streams)
{
    SetVertexFormat(vertexCount, channels, 0, DefaultChannelFormats(), streams);
}

void Mesh::SetVertexFormat(uint32_t vertexCount, uint32_t channels, uint32_t recreateChannels,
                           const ChannelFormatList& formats)
{
    SetVertexFormat(vertexCount, channels, recreateChannels, formats, GetStreamLayout());
}

void Mesh::SetVertexFormat(uint32_t vertexCount, uint32_t channels, uint32_t recreateChannels,
                           const ChannelFormatList& formats, const StreamLayout& streams)
{
    const VertexData& current = m_Data->vertexData;
    if (current.GetVertexCount() == vertexCount && current.GetChannelMask() == channels && recreateChannels == 0)
        return;
    UnshareMeshData();
    VertexData& data = m_Data->vertexData;
    const uint32_t present = data.GetChannelMask();
    const uint32_t add = (channels & ~present) | recreateChannels;
    const uint32_t remove = present & ~channels;
    constexpr uint32_t colorBit = 1u << kShaderChannelColor;
    if ((present & colorBit) != 0 && (add & colorBit) != 0 &&
        formats.channels[kShaderChannelColor].format != kChannelFormatColor && (m_Flags & kMeshColorsSwizzled) != 0)
        SwapColorsToRGBA(true);
    data.Resize(vertexCount, add, remove, streams, formats);
    if (!m_Data->skin.empty())
        m_Data->skin.resize(vertexCount, BoneWeights4{});
    m_Flags |= kMeshVerticesDirty;
}

void Mesh::ConvertUnsupportedChannelFormats()
{
    const VertexData& data = m_Data->vertexData;
    ChannelFormatList formats = data.GetChannelFormats();
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t recreate = 0;
    for (uint32_t c = 0; c < kShaderChannelCount; ++c)
    {
        ChannelFormatAndDimension& channel = formats.channels[c];
        if (!data.HasChannel(c) || channel.format == kChannelFormatFloat || channel.format >= kChannelFormatCount)
            continue;
        if ((caps.vertexFormatUsage[channel.format] & (1u << (channel.dimension - 1))) == 0)
        {
            recreate |= 1u << c;
            channel.format = kChannelFormatFloat;
        }
    }
    ChannelFormatAndDimension& normal = formats.channels[kShaderChannelNormal];
    if (data.HasChannel(kShaderChannelNormal) && normal.format == kChannelFormatFloat && normal.dimension != 3)
    {
        normal.dimension = 3;
        recreate |= 1u << kShaderChannelNormal;
    }
    if (recreate != 0)
        SetVertexFormat(data.GetVertexCount(), data.GetChannelMask(), recreate, formats, GetStreamLayout());
    MatchDeviceColorOrder(true);
}

namespace
{
void ReportLoadedDataError(const Mesh& mesh, const char* what)
{
    EngineString text = FormatString("Mesh '%s': %s", mesh.GetName(), what);
    LogMessage(text.c_str(), 0, "", 0, kLogModeError, mesh.GetInstanceID());
}

// The first invariant of the blend shapes that the data break, or null: ranges inside their arrays and
// following each other, deltas of existing vertices sorted by vertex within each frame, weights
// rising within each channel.
const char* FindBlendShapeFault(const BlendShapeData& shapes, uint32_t vertexCount)
{
    if (shapes.fullWeights.size() != shapes.shapes.size())
        return "the blend shapes have not one full weight per frame; they are cleared";
    uint64_t nextFrame = 0;
    for (const MeshBlendShapeChannel& channel : shapes.channels)
    {
        if (channel.frameIndex < 0 || channel.frameCount < 0 || uint64_t(channel.frameIndex) != nextFrame ||
            nextFrame + uint64_t(channel.frameCount) > shapes.shapes.size())
            return "a blend shape channel's frames lie outside the frames; the blend shapes are cleared";
        for (int32_t f = channel.frameIndex + 1; f < channel.frameIndex + channel.frameCount; ++f)
            if (!(shapes.fullWeights[f] > shapes.fullWeights[f - 1]))
                return "a blend shape channel's full weights do not rise; the blend shapes are cleared";
        nextFrame += uint64_t(channel.frameCount);
    }
    if (nextFrame != shapes.shapes.size())
        return "blend shape frames belong to no channel; the blend shapes are cleared";
    uint64_t nextDelta = 0;
    for (const MeshBlendShape& frame : shapes.shapes)
    {
        if (uint64_t(frame.firstVertex) != nextDelta ||
            nextDelta + uint64_t(frame.vertexCount) > shapes.vertices.size())
            return "a blend shape frame's deltas lie outside the deltas; the blend shapes are cleared";
        for (uint32_t i = frame.firstVertex; i < frame.firstVertex + frame.vertexCount; ++i)
        {
            const uint32_t index = shapes.vertices[i].index;
            if (index >= vertexCount)
                return "a blend shape delta moves a vertex the mesh does not have; the blend shapes are cleared";
            if (i > frame.firstVertex && index <= shapes.vertices[i - 1].index)
                return "a blend shape frame's deltas are not sorted by vertex; the blend shapes are cleared";
        }
        nextDelta += frame.vertexCount;
    }
    if (nextDelta != shapes.vertices.size())
        return "blend shape deltas belong to no frame; the blend shapes are cleared";
    return nullptr;
}
} // namespace

void Mesh::ValidateLoadedData()
{
    const uint32_t vertexCount = GetVertexCount();
    MeshDataBlock* data = m_Data;
    auto writable = [&]() -> MeshDataBlock&
    {
        UnshareMeshData();
        data = m_Data;
        return *data;
    };

    if (!data->skin.empty() && data->skin.size() != vertexCount)
    {
        ReportLoadedDataError(*this, "the skin does not have one entry per vertex; it is emptied");
        writable().skin.clear();
    }

    // One pass over the indices: the draws, bounds, normals and conversions all index the vertices.
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(data->indexBuffer.data());
    const uint32_t indexCount = data->indexBuffer.size() / 2;
    uint32_t maxIndex = 0;
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        uint16_t index;
        std::memcpy(&index, indices + i, sizeof(index));
        maxIndex = index > maxIndex ? index : maxIndex;
    }
    if (indexCount != 0 && maxIndex >= vertexCount)
    {
        ReportLoadedDataError(*this, "an index is past the last vertex; the indices are emptied");
        writable().indexBuffer.clear();
    }

    const uint64_t indexBytes = data->indexBuffer.size();
    for (uint32_t s = 0; s < data->subMeshes.size(); ++s)
    {
        const SubMesh& subMesh = data->subMeshes[s];
        if (subMesh.indexCount == 0 && subMesh.firstByte == 0)
            continue;
        const bool insideIndices = (subMesh.firstByte & 1) == 0 &&
                                   uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * 2 <= indexBytes;
        const bool insideVertices =
            subMesh.indexCount == 0 || uint64_t(subMesh.firstVertex) + uint64_t(subMesh.vertexCount) <= vertexCount;
        if (insideIndices && insideVertices)
            continue;
        EngineString text = FormatString("sub-mesh %u lies outside the %s; it is emptied", s,
                                         insideIndices ? "vertices" : "index buffer");
        ReportLoadedDataError(*this, text.c_str());
        SubMesh& emptied = writable().subMeshes[s];
        const int32_t topology = emptied.topology;
        emptied = SubMesh();
        emptied.topology = topology;
    }

    if (const char* fault = FindBlendShapeFault(m_Shapes, vertexCount))
    {
        ReportLoadedDataError(*this, fault);
        m_Shapes.Clear();
    }
}

void Mesh::AwakeAfterLoad(int32_t mode)
{
    m_CollisionMesh.AwakeAfterLoad(mode);
    ValidateLoadedData();
    UploadMeshData(!m_IsReadable);
    if (m_MeshID == 0 && s_MeshIDGenerator != nullptr)
        m_MeshID = s_MeshIDGenerator->Allocate();
}

void Mesh::AwakeOnLoadingThread()
{
    m_CollisionMesh.CookByUsageFlags(*this, m_MeshUsageFlags);
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCache();
    ConvertUnsupportedChannelFormats();
    // The GPU buffer build runs here once it exists; until then the dirty bits stay set for it.
    if (m_IsReadable || !m_Data->skin.empty())
        return;
    UnshareMeshData();
    if (!m_KeepVertices)
        m_Data->vertexData.Deallocate();
    if (!m_KeepIndices)
    {
        m_Data->indexBuffer.clear();
        m_Data->indexBuffer.SetLabel(kLabelDynamicArray);
    }
}

void Mesh::DeleteSkinWeightBuffers()
{
    GfxDevice* device = CurrentGfxDevice();
    for (GfxBuffer*& buffer : m_SkinWeightBuffers)
    {
        if (buffer != nullptr && device != nullptr)
            device->DeleteBuffer(buffer);
        buffer = nullptr;
    }
}

void Mesh::CleanupBeforeDelete()
{
    MessageData data = MessageData::Pointer(g_MeshTypeRecord, this);
    m_Users.ForEach([&](void* user)
                    { SendMessageToObject(*static_cast<Object*>(user), g_DidModifyMeshDeleteMessage, data); });
    m_Users.Clear();
    m_Listeners.ForEach([this](void* listener) { static_cast<IMeshListener*>(listener)->OnMeshDeleted(*this); });
    m_Listeners.Clear();
    m_CollisionMesh.Cleanup();
    if (m_Buffers != nullptr)
    {
        UnshareMeshBuffers();
        m_Buffers->ReleaseAll();
    }
    DeleteSkinWeightBuffers();
    m_Flags |= kMeshVerticesDirty | kMeshIndicesDirty;
    ReleaseMeshDataBlock(m_Data);
    m_Data = nullptr;
    ReleaseIfNotNull(m_Buffers);
    m_Buffers = nullptr;
    if (m_MeshID != 0)
    {
        if (s_MeshIDGenerator != nullptr)
            s_MeshIDGenerator->Free(m_MeshID);
        m_MeshID = 0;
    }
}

Mesh* Mesh::InstantiateForOwner(Mesh* mesh, Object& owner)
{
    if (mesh != nullptr && mesh->m_OwnerID == owner.GetInstanceID())
        return mesh;
    if (!IsPlayModeActive())
        LogMessage(kEditModeInstanceError, 0, "", 0, kLogModeError, owner.GetInstanceID());
    if (mesh != nullptr && mesh->GetVertexData().GetData() != nullptr)
    {
        Mesh* instance = static_cast<Mesh*>(Object::Produce(&g_MeshTypeRecord, 0, kLabelBaseObject, kCreateDefault));
        if (instance == nullptr)
            return nullptr;
        CopySerialized(*mesh, *instance);
        const std::string name = std::string(mesh->GetName()) + " Instance";
        instance->SetName(name.c_str());
        instance->m_OwnerID = owner.GetInstanceID();
        return instance;
    }
    Mesh* target = mesh;
    if (target == nullptr)
    {
        target = static_cast<Mesh*>(Object::Produce(&g_MeshTypeRecord, 0, kLabelBaseObject, kCreateDefault));
        if (target == nullptr)
            return nullptr;
    }
    target->Reset();
    target->SetName(owner.GetName());
    target->m_OwnerID = owner.GetInstanceID();
    target->AwakeAfterLoad(4);
    return target;
}
