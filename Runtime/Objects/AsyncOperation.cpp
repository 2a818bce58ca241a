#include "Runtime/Objects/AsyncOperation.h"

#include "Runtime/Core/Memory/LabelledAllocation.h"
#include "Runtime/Objects/PPtr.h"

AsyncOperation::AsyncOperation(MemoryLabel label) : m_Label(label) {}

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::DestroyAndFree()
{
    MemoryLabel label = m_Label;
    void* block = dynamic_cast<void*>(this);
    this->~AsyncOperation();
    FreeWithLabel(block, label);
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback callback, Object* object, void* userData,
                                          CoroutineCleanup cleanup)
{
    m_CoroutineCallback = callback;
    m_CoroutineCleanup = cleanup;
    m_CoroutineUserData = userData;
    m_CoroutineTarget = object != nullptr ? object->GetInstanceID() : 0;
}

void AsyncOperation::InvokeCoroutineCallback()
{
    CoroutineCallback callback = m_CoroutineCallback;
    if (callback == nullptr)
        return;
    // The slot is emptied first: the callback may set a new one, or complete the operation again.
    CoroutineCleanup cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineUserData;
    InstanceID target = m_CoroutineTarget;
    SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);

    int32_t result = 1;
    if (target != 0)
    {
        if (Object* object = InstanceIdToObjectWithLoad(target))
            result = callback(object, userData);
    }
    if (cleanup != nullptr && result != 0)
        cleanup(userData);
}

void AsyncOperation::CancelCoroutineCallback()
{
    if (m_CoroutineCallback == nullptr)
        return;
    CoroutineCleanup cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineUserData;
    SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    if (cleanup != nullptr)
        cleanup(userData);
}
