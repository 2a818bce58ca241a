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

int32_t BuilderObjectStore::FileIndex(const std::string& file)
{
    auto found = std::find(m_FileNames.begin(), m_FileNames.end(), file);
    if (found != m_FileNames.end())
        return int32_t(found - m_FileNames.begin());
    m_FileNames.push_back(file);
    return int32_t(m_FileNames.size()) - 1;
}

void BuilderObjectStore::Assign(InstanceID id, int32_t fileIndex, int64_t localIdentifier)
{
    m_Places[id] = Place{fileIndex, localIdentifier};
}

void BuilderObjectStore::BeginFile(const std::string& file, const std::vector<std::string>& externals)
{
    m_File = FileIndex(file);
    m_Externals.clear();
    for (const std::string& external : externals)
        m_Externals.push_back(FileIndex(external));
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
            m_FirstUnresolved = "an object of no file, from " + m_FileNames[m_File];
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
            m_FirstUnresolved = m_FileNames[place.file] + ", which " + m_FileNames[m_File] + " does not list";
        return;
    }
    reference.m_FileID = int32_t(external - m_Externals.begin()) + 1;
    reference.m_PathID = place.localIdentifier;
}

void BuilderObjectStore::FileReferenceToInstanceID(const FileReference& reference, InstanceID& id)
{
    id = 0;
    if (reference.m_FileID < 0 || size_t(reference.m_FileID) > m_Externals.size())
        return;
    const int32_t file = reference.m_FileID == 0 ? m_File : m_Externals[reference.m_FileID - 1];
    for (const auto& [candidate, place] : m_Places)
    {
        if (place.file == file && place.localIdentifier == reference.m_PathID)
        {
            id = candidate;
            return;
        }
    }
}
