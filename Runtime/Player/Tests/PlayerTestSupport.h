#pragma once

// A fresh object system with the core classes and the player library's classes registered, and the
// ways to take one of its objects through the stream and by-name forms.

#include "Runtime/Core/Registries/ModuleRegistrationCallbacks.h"
#include "Runtime/Objects/GameObjects/GameObjectsSetup.h"
#include "Runtime/Objects/GameObjects/ManagerTable.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/PlayerSetup.h"
#include "Runtime/Serialization/SerializationSetup.h"
#include "Runtime/Serialization/Tests/StoredObjectFixture.h"
#include "Runtime/Serialization/Transfer/ObjectMemoryStreams.h"

#include <gtest/gtest.h>

namespace playertest
{
class PlayerClassesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureStaticModulesRegistered();
        objecttest::StartObjectSystem();
        SetupObjectsLibrary();
        SetupSerializationLibrary();
        SetupGameObjectsLibrary();
        SetupPlayerLibrary();
        RegisterAllCoreClasses();
        ClassRegistry::BuildRuntimeTypeIndices();
        InitializeManagerTable();
        ClassRegistry::InitializeAllClasses();
    }
    void TearDown() override
    {
        objecttest::StopObjectSystem();
        GetManagerContext() = ManagerTable{};
    }

    template <typename T>
    static T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(&T::s_Type, 0, kLabelBaseObject, kCreateDefault));
        object->Reset();
        return object;
    }

    // The object's stream bytes.
    static dynamic_array<uint8_t> Bytes(Object& object)
    {
        dynamic_array<uint8_t> bytes(kLabelTempAlloc);
        EXPECT_TRUE(WriteObjectToMemory(object, bytes, 0));
        return bytes;
    }
    static void ReadBytes(Object& object, const dynamic_array<uint8_t>& bytes, uint32_t flags = 0)
    {
        EXPECT_TRUE(ReadObjectFromMemory(object, bytes, flags));
    }
    static void ReadBytes(Object& object, const std::vector<uint8_t>& bytes)
    {
        dynamic_array<uint8_t> copy(kLabelTempAlloc);
        copy.assign(bytes.data(), bytes.data() + bytes.size());
        ReadBytes(object, copy);
    }
    // Bytes of a file of the other byte order.
    static void ReadSwapped(Object& object, const std::vector<uint8_t>& bytes)
    {
        dynamic_array<uint8_t> copy(kLabelTempAlloc);
        copy.assign(bytes.data(), bytes.data() + bytes.size());
        MemoryBlockSource source(&copy);
        SwappingDirectReader reader;
        reader.Init(&source, 0, copy.size());
        object.ReadSerializedSwapped(reader);
        EXPECT_FALSE(reader.HasError());
        EXPECT_EQ(reader.End(), copy.size());
    }
    // The object as stored with its type tree, as a file with type trees holds it.
    static convertingtest::StoredObject Stored(Object& object)
    {
        convertingtest::StoredObject stored;
        GenerateTypeTree(object, stored.tree, 0);
        EXPECT_TRUE(WriteObjectToMemory(object, stored.bytes, 0));
        return stored;
    }
    static void ReadByName(Object& object, const convertingtest::StoredObject& stored)
    {
        convertingtest::OpenedReader opened(stored);
        object.ReadSerializedConverting(opened.reader);
        EXPECT_FALSE(opened.reader.HasError());
    }
};
} // namespace playertest
