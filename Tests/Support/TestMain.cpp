#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // What the player's start-up does first: the main thread is recorded and its memory set up.
    RecordMainThreadId();
    InitializeMainThreadMemory();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
