#pragma once

// The builder's answer to "where is this object stored": each object it writes is assigned a file and a
// local id up front, and while one file is written a reference is answered with 0 for that file or with
// the 1-based position of the other file among its externals. It loads nothing; the player's own
// object store is for reading only.

#include "Runtime/Objects/IObjectStore.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class BuilderObjectStore : public IObjectStore
{
public:
    BuilderObjectStore();
    ~BuilderObjectStore() override;
    BuilderObjectStore(const BuilderObjectStore&) = delete;
    BuilderObjectStore& operator=(const BuilderObjectStore&) = delete;

    // The file's number in this store, made on first use.
    int32_t FileIndex(const std::string& file);
    void Assign(InstanceID id, int32_t fileIndex, int64_t localIdentifier);
    // Room for this many more objects.
    void Reserve(size_t count) { m_Places.reserve(m_Places.size() + count); }
    // References are answered for this file from now on; externals are file names in stored order.
    void BeginFile(const std::string& file, const std::vector<std::string>& externals);
    // A reference that reached an object of no assigned file, or of a file missing from the externals.
    const std::string& GetFirstUnresolved() const { return m_FirstUnresolved; }

    Object* LoadObject(InstanceID id) override;
    Object* InstanceIDToObjectThreadSafe(InstanceID id) override;
    Object* FindProducedObject(InstanceID) override { return nullptr; }
    bool IsObjectAvailable(InstanceID id) override;
    void MakeObjectUnpersistent(InstanceID id, UnpersistKind) override { m_Places.erase(id); }
    void InstanceIDToFileReference(InstanceID id, FileReference& reference) override;
    void FileReferenceToInstanceID(const FileReference& reference, InstanceID& id) override;

private:
    struct Place
    {
        int32_t file = -1;
        int64_t localIdentifier = 0;
    };
    std::unordered_map<InstanceID, Place> m_Places;
    std::vector<std::string> m_FileNames;
    int32_t m_File = -1;
    // The file index of each external, in stored order.
    std::vector<int32_t> m_Externals;
    std::string m_FirstUnresolved;
    IObjectStore* m_Previous = nullptr;
};
