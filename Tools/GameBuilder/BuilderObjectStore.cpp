#include "Tools/GameBuilder/BuilderObjectStore.h"

#include "Runtime/Objects/InstanceIdMap.h"
#include "Runtime/Objects/Object.h"

#include <algorithm>

BuilderObjectStore::BuilderObjectStore() : m_Previous(InterfaceSlot<IObjectStore>::Get())
{
    InterfaceSlot<IObjectStore>::Set(this);
}

BuilderObjectStore::~BuilderObjectStore()
{
    InterfaceSlot<IObjectStore>::Set(m_Previous);
}

void BuilderObjectStore::Assign(InstanceID id, const std::string& file, int64_t localIdentifier)
{
    m_Places[id] = Place{file, localIdentifier};
}

void BuilderObjectStore::BeginFile(const std::string& file, const std::vector<std::string>& externals)
{
    m_File = file;
    m_Externals = externals;
}

Object* BuilderObjectStore::LoadObject(InstanceID id)
{
    return GetInstanceIdMap().Find(id);
}

Object* BuilderObjectStore::InstanceIDToObjectThreadSafe(InstanceID id)
{
    return GetInstanceIdMap().Find(id);
}

bool BuilderObjectStore::IsObjectAvailable(InstanceID id)
{
    return GetInstanceIdMap().Find(id) != nullptr;
}

void BuilderObjectStore::InstanceIDToFileReference(InstanceID id, FileReference& reference)
{
    reference = FileReference();
    if (id == 0)
        return;
    auto found = m_Places.find(id);
    if (found == m_Places.end())
    {
        if (m_FirstUnresolved.empty())
            m_FirstUnresolved = "an object of no file, from " + m_File;
        return;
    }
    const Place& place = found->second;
    if (place.file == m_File)
    {
        reference.m_PathID = place.localIdentifier;
        return;
    }
    auto external = std::find(m_Externals.begin(), m_Externals.end(), place.file);
    if (external == m_Externals.end())
    {
        if (m_FirstUnresolved.empty())
            m_FirstUnresolved = place.file + ", which " + m_File + " does not list";
        return;
    }
    reference.m_FileID = int32_t(external - m_Externals.begin()) + 1;
    reference.m_PathID = place.localIdentifier;
}

void BuilderObjectStore::FileReferenceToInstanceID(const FileReference& reference, InstanceID& id)
{
    id = 0;
    const std::string& file =
        reference.m_FileID == 0 ? m_File
                                : (size_t(reference.m_FileID) <= m_Externals.size() ? m_Externals[reference.m_FileID - 1]
                                                                                    : std::string());
    for (const auto& [candidate, place] : m_Places)
    {
        if (place.file == file && place.localIdentifier == reference.m_PathID)
        {
            id = candidate;
            return;
        }
    }
}
