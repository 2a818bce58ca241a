#include "Runtime/Serialization/AssetFiles/FileIDMap.h"

#include <cstring>

uint32_t FileIDMap::LowerBound(int32_t key) const
{
    uint32_t first = 0;
    uint32_t count = m_Pairs.size();
    while (count > 0)
    {
        uint32_t half = count / 2;
        if (m_Pairs[first + half].key < key)
        {
            first += half + 1;
            count -= half + 1;
        }
        else
            count = half;
    }
    return first;
}

bool FileIDMap::Find(int32_t key, int32_t& value) const
{
    uint32_t index = LowerBound(key);
    if (index == m_Pairs.size() || m_Pairs[index].key != key)
        return false;
    value = m_Pairs[index].value;
    return true;
}

void FileIDMap::Set(int32_t key, int32_t value)
{
    uint32_t index = LowerBound(key);
    if (index < m_Pairs.size() && m_Pairs[index].key == key)
    {
        m_Pairs[index].value = value;
        return;
    }
    uint32_t oldSize = m_Pairs.size();
    m_Pairs.push_back({key, value});
    if (index < oldSize)
    {
        std::memmove(static_cast<void*>(m_Pairs.data() + index + 1), m_Pairs.data() + index,
                     (oldSize - index) * sizeof(Pair));
        m_Pairs[index] = {key, value};
    }
}
