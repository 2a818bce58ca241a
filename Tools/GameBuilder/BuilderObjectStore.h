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

    void Assign(InstanceID id, const std::string& file, int64_t localIdentifier);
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
        std::string file;
        int64_t localIdentifier = 0;
    };
    std::unordered_map<InstanceID, Place> m_Places;
    std::string m_File;
    std::vector<std::string> m_Externals;
    std::string m_FirstUnresolved;
    IObjectStore* m_Previous = nullptr;
};
