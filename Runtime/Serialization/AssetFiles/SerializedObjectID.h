#pragma once

// The identity of an object on disk: the global index of its file in the object store's file table
// (-1 for none) and its local identifier inside that file. Ordered by file first, then local id.

#include <cstdint>

struct SerializedObjectID
{
    int32_t serializedFileIndex = -1;
    int64_t localIdentifierInFile = 0;

    bool operator==(const SerializedObjectID& other) const
    {
        return serializedFileIndex == other.serializedFileIndex && localIdentifierInFile == other.localIdentifierInFile;
    }
    bool operator<(const SerializedObjectID& other) const
    {
        if (serializedFileIndex != other.serializedFileIndex)
            return serializedFileIndex < other.serializedFileIndex;
        return localIdentifierInFile < other.localIdentifierInFile;
    }
};
