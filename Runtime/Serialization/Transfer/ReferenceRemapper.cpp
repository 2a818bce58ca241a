#include "Runtime/Serialization/Transfer/ReferenceRemapper.h"

ReferenceRemapper::ReferenceRemapper(uint32_t flags, bool writeBack) : TransferBase(flags, 0), m_WriteBack(writeBack)
{
    m_MetaFlagStack.reserve(4);
    m_MetaFlagStack.push_back(0);
}

void ReferenceRemapper::PushMetaFlags(uint32_t metaFlags)
{
    m_CurrentMetaFlags |= metaFlags;
    m_MetaFlagStack.push_back(m_CurrentMetaFlags);
}

void ReferenceRemapper::PopMetaFlags()
{
    m_MetaFlagStack.pop_back();
    m_CurrentMetaFlags = m_MetaFlagStack.back();
}
