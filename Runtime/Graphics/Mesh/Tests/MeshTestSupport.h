#pragma once

// Meshes over a fresh object system: the Mesh class in its core row, recording components as mesh users
// (they note each mesh message they get), a recording listener, a device that records buffer calls, and
// helpers that fill a mesh's positions, colours and indices.

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshSetup.h"
#include "Runtime/Objects/GameObjects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Messages/BuiltinMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace meshtest
{
// Device buffer calls in order: "create <size> <usage>", "update <size>", "delete <size>".
class RecordingDevice : public NullGfxDevice
{
public:
    struct Buffer
    {
        GfxBufferDesc desc;
    };
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void*) override
    {
        calls.push_back("create " + std::to_string(desc.size) + " " + std::to_string(desc.words[1]));
        return reinterpret_cast<GfxBuffer*>(new Buffer{desc});
    }
    void UpdateBuffer(GfxBuffer* buffer, const void*, size_t size) override
    {
        calls.push_back("update " + std::to_string(size));
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        Buffer* own = reinterpret_cast<Buffer*>(buffer);
        calls.push_back("delete " + std::to_string(own->desc.size));
        delete own;
    }
    std::vector<std::string> calls;
};

// Binds a recording device to the calling thread for its life.
class BoundRecordingDevice
{
public:
    BoundRecordingDevice() { BindGfxDeviceToCurrentThread(&device); }
    ~BoundRecordingDevice() { BindGfxDeviceToCurrentThread(nullptr); }
    RecordingDevice device;
};

class RecordingListener : public IMeshListener
{
public:
    explicit RecordingListener(std::vector<std::string>& log, const char* tag) : m_Log(log), m_Tag(tag), node(this) {}
    void OnMeshDeleted(Mesh&) override { m_Log.push_back("deleted " + m_Tag); }
    void OnMeshBoundsChanged(Mesh&) override { m_Log.push_back("bounds " + m_Tag); }

private:
    std::vector<std::string>& m_Log;
    std::string m_Tag;

public:
    MeshLinkNode node;
};

inline std::vector<std::string>& MeshMessages()
{
    return gotest::Messages();
}

inline void OnMeshMessage(Object* receiver, int32_t id, MessageData& data)
{
    const char* name = GetMessageDispatchTable().GetMessageDescriptor(id)->name;
    auto* user = static_cast<gotest::RecordingComponent*>(receiver);
    MeshMessages().push_back(std::string(name) + " " + user->tag);
}

class MeshTest : public gotest::GameObjectTest
{
protected:
    void SetUp() override
    {
        SetupMeshLibrary();
        GameObjectTest::SetUp();
        MessageDispatchTable& table = GetMessageDispatchTable();
        for (MessageDescriptor* message :
             {&g_DidModifyMeshMessage, &g_DidModifyMeshBoundsMessage, &g_DidModifyMeshDeleteMessage})
            table.SetMessageCallback(gotest::RecordingComponent::s_Type, *message, OnMeshMessage,
                                     message->parameterType);
        table.BuildMessageBits();
        CreateMeshIDGenerator();
        savedCaps = GetGraphicsCaps().swapsColorBytes;
        for (uint32_t i = 0; i < 13; ++i)
            savedUsage[i] = GetGraphicsCaps().vertexFormatUsage[i];
        for (uint32_t& usage : GetGraphicsCaps().vertexFormatUsage)
            usage = 0xF;
    }
    void TearDown() override
    {
        GetGraphicsCaps().swapsColorBytes = savedCaps;
        for (uint32_t i = 0; i < 13; ++i)
            GetGraphicsCaps().vertexFormatUsage[i] = savedUsage[i];
        // The objects go in no set order: a user deleted before its mesh must not stay in the mesh's list.
        userNodes.clear();
        GameObjectTest::TearDown();
        DestroyMeshIDGenerator();
        InstallCoreClassRegistration("Mesh", nullptr, nullptr);
    }

    static Mesh* MakeMesh() { return Make<Mesh>(); }

    // A user component with the tag, linked into the mesh's users.
    gotest::RecordingComponent* AddUser(Mesh& mesh, const char* tag)
    {
        auto* user = Make<gotest::RecordingComponent>();
        user->tag = tag;
        userNodes.emplace_back(std::make_unique<MeshLinkNode>(user));
        mesh.AddUser(*userNodes.back());
        return user;
    }

    static void SetPositions(Mesh& mesh, std::initializer_list<Vector3f> positions, uint32_t extraChannels = 0)
    {
        mesh.ResizeVertices(uint32_t(positions.size()), 1u | extraChannels);
        VertexData& data = mesh.GetWritableMeshData().vertexData;
        uint8_t* p = data.GetChannelData(kShaderChannelVertex);
        for (const Vector3f& v : positions)
        {
            std::memcpy(p, &v, sizeof(v));
            p += data.GetChannelStride(kShaderChannelVertex);
        }
    }
    // Replaces the sub-meshes by one per list, each of its topology, indices back to back.
    static void SetSubMeshes(Mesh& mesh, std::initializer_list<std::pair<int32_t, std::vector<uint16_t>>> lists)
    {
        MeshDataBlock& block = mesh.GetWritableMeshData();
        block.subMeshes.clear();
        block.indexBuffer.clear();
        for (const auto& [topology, indices] : lists)
        {
            SubMesh subMesh;
            subMesh.topology = topology;
            subMesh.firstByte = block.indexBuffer.size();
            subMesh.indexCount = uint32_t(indices.size());
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices.data());
            for (size_t i = 0; i < indices.size() * 2; ++i)
                block.indexBuffer.push_back(bytes[i]);
            block.subMeshes.push_back(subMesh);
        }
    }
    static std::vector<std::string> TakeMessages()
    {
        std::vector<std::string> messages = MeshMessages();
        MeshMessages().clear();
        return messages;
    }

    std::vector<std::unique_ptr<MeshLinkNode>> userNodes;
    bool savedCaps = false;
    uint32_t savedUsage[13] = {};
};

using Strings = std::vector<std::string>;
} // namespace meshtest
