#pragma once

// Lays out serialized asset files for tests and sample data, since the player writes none: header,
// metadata and object data of format versions 2 to 17, in either byte order, with or without type
// trees. Every field the reader looks at can be set, every count and header word overridden, and
// bytes appended or cut, so that a damaged file is one line away from a sound one.
//
//     AssetFileWriter writer;                        // version 17, little-endian, no type trees
//     writer.AddType(1);                             // type entry 0: persistent type id 1
//     writer.AddObject(1, 0, payloadBytes);          // local identifier 1 of type entry 0
//     dynamic_array<uint8_t> file = writer.Build();

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Text/GUID.h"
#include "Runtime/Core/Text/Hash128.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TypeTree;

struct AssetFileWriterType
{
    int32_t persistentTypeID = 0;
    // Stored from version 16 on.
    uint8_t stripped = 0;
    // Stored from version 17 on.
    int16_t scriptTypeIndex = -1;
    // From version 13 on; scriptID only for ids 114 and -1 (any negative id before version 16).
    Hash128 scriptID;
    Hash128 oldTypeHash;
    // Written when the file carries type trees, in the form of the version; null writes an empty flat
    // form (version 10 and 12 on) or a lone unnamed root (older versions).
    const TypeTree* typeTree = nullptr;
    // Written in place of the tree when set: for damaged trees.
    std::optional<std::vector<uint8_t>> typeTreeBytes;
};

struct AssetFileWriterObject
{
    int64_t localIdentifier = 0;
    // Index into the writer's types.
    int32_t typeIndex = 0;
    // The object's data in this machine's byte order (as DirectWriter writes it).
    std::vector<uint8_t> payload;
    // Versions 11 to 16.
    int16_t scriptTypeIndex = -1;
    // Versions 15 and 16.
    uint8_t stripped = 0;
    // For big-endian files the payload is byte-swapped along this tree, else along its type's tree;
    // with neither it is written as given.
    const TypeTree* payloadLayout = nullptr;
    // Stored values in place of the ones derived: typeRef (the type index from version 16 on, the
    // type's id before), classID (the type's id, versions up to 15), byteStart and byteSize.
    std::optional<int32_t> typeRef;
    std::optional<uint16_t> classID;
    std::optional<uint32_t> byteStart;
    std::optional<uint32_t> byteSize;
};

struct AssetFileWriterScriptType
{
    int32_t localSerializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};

struct AssetFileWriterExternal
{
    // The text stored first from version 6 on; the reader drops it.
    std::string unusedText;
    GUID guid;
    int32_t type = 0;
    std::string path;
};

// Where things ended up, counted from the file start.
struct AssetFileLayout
{
    uint32_t metadataStart = 0;
    // The metadata proper (without the leading endianness byte of the trailing form).
    uint32_t metadataSize = 0;
    uint32_t dataOffset = 0;
    uint32_t fileSize = 0;
    // Offsets of the stored object entries, relative to metadataStart.
    std::vector<uint32_t> objectEntryOffsets;
    // Data start of each object, counted from the file start.
    std::vector<uint32_t> objectStarts;
};

class AssetFileWriter
{
public:
    uint32_t version = 17;
    bool bigEndian = false;
    // Stored from version 13 on; earlier files always carry trees.
    bool hasTypeTrees = false;
    std::string engineVersion = "4812.3.2b7";
    int32_t targetPlatform = 2;
    std::string userInformation;
    std::vector<AssetFileWriterType> types;
    std::vector<AssetFileWriterObject> objects;
    std::vector<AssetFileWriterScriptType> scriptTypes;
    std::vector<AssetFileWriterExternal> externals;

    // Header words in place of the ones derived.
    std::optional<uint32_t> headerMetadataSize;
    std::optional<uint32_t> headerFileSize;
    std::optional<uint32_t> headerVersion;
    std::optional<uint32_t> headerDataOffset;
    std::optional<uint8_t> headerEndianness;
    // Stored counts in place of the list sizes.
    std::optional<int32_t> typeCount;
    std::optional<int32_t> objectCount;
    std::optional<int32_t> scriptTypeCount;
    std::optional<int32_t> externalsCount;
    // Bytes added to (or cut from) the end of the metadata; the stored metadata size follows.
    std::vector<uint8_t> metadataAppend;
    uint32_t metadataCut = 0;
    // Bytes added to (or cut from) the end of the finished file; the stored file size does not follow.
    std::vector<uint8_t> fileAppend;
    uint32_t fileCut = 0;
    // The data starts at a multiple of dataAlignment (versions 9 on), each object at a multiple of
    // objectAlignment from there.
    uint32_t dataAlignment = 16;
    uint32_t objectAlignment = 8;

    // Appends a type entry and returns its index.
    int32_t AddType(int32_t persistentTypeID, const TypeTree* typeTree = nullptr);
    AssetFileWriterObject& AddObject(int64_t localIdentifier, int32_t typeIndex, std::vector<uint8_t> payload = {});

    // The file's bytes; empty when a payload does not fit the tree it is to be swapped along.
    dynamic_array<uint8_t> Build(AssetFileLayout* layout = nullptr) const;
    // The metadata proper, as Build lays it out (offsets relative to its first byte).
    dynamic_array<uint8_t> BuildMetadata(const std::vector<uint32_t>& objectStarts,
                                         std::vector<uint32_t>* entryOffsets = nullptr) const;
    bool WriteToFile(const std::string& path) const;
};

// The older recursive stored form of a tree, one record per node, for a format version up to 9 or 11.
void WriteRecursiveTypeTree(const TypeTree& tree, uint32_t version, bool bigEndian, dynamic_array<uint8_t>& out);

// Reverses every 2-, 4- and 8-byte scalar of an object's data along its type tree (array counts
// included), turning this machine's byte order into the other. False when the data does not fit the
// tree.
bool SwapPayloadAlongTypeTree(const TypeTree& tree, uint8_t* data, uint32_t size);
