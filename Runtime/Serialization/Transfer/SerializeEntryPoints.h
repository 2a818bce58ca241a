#pragma once

// The serialization entry points of a persistent class: the object's virtual operations, one per
// visitor, each running the class's one Serialize. Declare them in the class and define them in its
// .cpp, which includes this header (and so every visitor):
//
//     class TextAsset : public NamedObject { ... VELTO_DECLARE_SERIALIZE_ENTRY_POINTS ... };
//     VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(TextAsset)
//
// The type tree's root is the field "Base" typed with the registered class name at the object's
// address; the converting read opens the stored root the same way and reads nothing when it is absent.

#include "Runtime/Serialization/Transfer/ConvertingReader.h"
#include "Runtime/Serialization/Transfer/DirectReader.h"
#include "Runtime/Serialization/Transfer/DirectWriter.h"
#include "Runtime/Serialization/Transfer/ReferenceRemapper.h"
#include "Runtime/Serialization/Transfer/TypeTreeBuilder.h"

#define VELTO_DECLARE_SERIALIZE_ENTRY_POINTS                                                                           \
    void WriteSerialized(DirectWriter& writer) override;                                                               \
    void ReadSerialized(DirectReader& reader) override;                                                                \
    void RemapReferences(ReferenceRemapper& remapper) override;                                                        \
    void BuildTypeTree(TypeTreeBuilder& builder) override;                                                             \
    void ReadSerializedSwapped(SwappingDirectReader& reader) override;                                                 \
    void ReadSerializedConverting(ConvertingReader& reader) override;

#define VELTO_DEFINE_SERIALIZE_ENTRY_POINTS(Class)                                                                     \
    void Class::WriteSerialized(DirectWriter& writer)                                                                  \
    {                                                                                                                  \
        Serialize(writer);                                                                                             \
    }                                                                                                                  \
    void Class::ReadSerialized(DirectReader& reader)                                                                   \
    {                                                                                                                  \
        Serialize(reader);                                                                                             \
    }                                                                                                                  \
    void Class::RemapReferences(ReferenceRemapper& remapper)                                                           \
    {                                                                                                                  \
        Serialize(remapper);                                                                                           \
    }                                                                                                                  \
    void Class::BuildTypeTree(TypeTreeBuilder& builder)                                                                \
    {                                                                                                                  \
        builder.BeginField("Base", GetType()->name, this, kTypeTreeMetaNone);                                          \
        Serialize(builder);                                                                                            \
        builder.EndField();                                                                                            \
    }                                                                                                                  \
    void Class::ReadSerializedSwapped(SwappingDirectReader& reader)                                                    \
    {                                                                                                                  \
        Serialize(reader);                                                                                             \
    }                                                                                                                  \
    void Class::ReadSerializedConverting(ConvertingReader& reader)                                                     \
    {                                                                                                                  \
        if (reader.BeginField("Base", GetType()->name, nullptr, true) == kFieldNotFound)                               \
            return;                                                                                                    \
        Serialize(reader);                                                                                             \
        reader.EndField();                                                                                             \
    }
