#pragma once

// The class start-up a test world runs once its libraries have queued their classes: the core classes
// registered, run-time type indices built, the dispatch table sized for every class, each class
// initialised, then the message bits. Worlds that add message callbacks of their own do so before the
// bits are built and so spell the steps out.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Messages/MessageDispatchTable.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"

inline void InitializeRegisteredClasses()
{
    RegisterAllCoreClasses();
    ClassRegistry::BuildRuntimeTypeIndices();
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.Initialize(Object::s_Type);
    ClassRegistry::InitializeAllClasses();
    table.BuildMessageBits();
}
