#pragma once

// CityHash version 1.1: fast non-cryptographic hashes for in-memory table keys.

#include <cstdint>

struct CityHash128Value
{
    uint64_t low;
    uint64_t high;
    bool operator==(const CityHash128Value& o) const { return low == o.low && high == o.high; }
};

uint32_t CityHash32(const void* data, uint32_t length);
uint64_t CityHash64(const void* data, uint32_t length);
uint64_t CityHash64WithSeed(const void* data, uint32_t length, uint64_t seed);
uint64_t CityHash64WithSeeds(const void* data, uint32_t length, uint64_t seed0, uint64_t seed1);
CityHash128Value CityHash128(const void* data, uint32_t length);
CityHash128Value CityHash128WithSeed(const void* data, uint32_t length, CityHash128Value seed);
