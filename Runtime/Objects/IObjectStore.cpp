#include "Runtime/Objects/IObjectStore.h"

namespace
{
IObjectStore* s_ObjectStore = nullptr;
} // namespace

IObjectStore* GetObjectStore()
{
    return s_ObjectStore;
}

void SetObjectStore(IObjectStore* store)
{
    s_ObjectStore = store;
}
