#include "Runtime/Objects/InstanceIdMap.h"

// Sized so that 65,536 live objects fit without a rebuild (the table grows past half full).
InstanceIdMap::InstanceIdMap() : m_Table(kInitialBucketCount / 2 - 1)
{
    m_Table.set_empty_key(kEmptyKey);
    m_Table.set_deleted_key(kDeletedKey);
}

Object* InstanceIdMap::Insert(InstanceID id, Object* object)
{
    WriteLockScope hold(m_Lock);
    std::pair<Table::iterator, bool> inserted = m_Table.insert(std::make_pair(id, object));
    return inserted.second ? nullptr : inserted.first->second;
}

bool InstanceIdMap::Erase(InstanceID id, const Object* object)
{
    WriteLockScope hold(m_Lock);
    Table::iterator found = m_Table.find(id);
    if (found == m_Table.end() || found->second != object)
        return false;
    m_Table.erase(found);
    return true;
}

uint32_t InstanceIdMap::GetSize() const
{
    ReadLockScope hold(m_Lock);
    return uint32_t(m_Table.size());
}

uint32_t InstanceIdMap::GetBucketCount() const
{
    ReadLockScope hold(m_Lock);
    return uint32_t(m_Table.bucket_count());
}
