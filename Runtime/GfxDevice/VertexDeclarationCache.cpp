#include "Runtime/GfxDevice/VertexDeclarationCache.h"

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    if (!m_Published.empty())
    {
        auto found = m_Published.find(layout);
        if (found != m_Published.end())
            return found->second;
    }
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    auto position = m_Pending.lower_bound(layout);
    if (position != m_Pending.end() && !LayoutLess()(layout, position->first))
        return position->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(layout);
    m_Pending.emplace_hint(position, layout, declaration);
    return declaration;
}

void VertexDeclarationCache::PublishPending()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (const auto& entry : m_Pending)
        m_Published.insert(entry); // an entry already published wins
    m_Pending.clear();
}

void VertexDeclarationCache::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    PublishPending();
    for (const auto& entry : m_Published)
        DestroyVertexDeclaration(entry.second);
    m_Published.clear();
}

size_t VertexDeclarationCache::GetPendingCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Pending.size();
}
