#pragma once

// What the value types' Serialize member templates share. The visitors belong to the serialization
// library; these templates only call them, so the math library does not link it.

#include <cstdint>

// The meta flag small value classes (vectors, quaternions, float colours) put on their own node; it
// passes down to their fields like every meta flag.
constexpr uint32_t kCompactValueMetaFlag = 0x200000;

// Fields named after their component, all of one scalar type, in memory order.
template <class TransferFunction, typename T, int N>
void TransferComponents(TransferFunction& transfer, T* components, const char* const (&names)[N])
{
    for (int i = 0; i < N; ++i)
        transfer.Transfer(components[i], names[i]);
}
