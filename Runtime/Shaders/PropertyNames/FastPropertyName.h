#pragma once

// A shader property name carried as a 32-bit id. -1 is "no name"; otherwise the top two bits pick the name
// space: 00 a name registered at run time (the low 30 bits index the registry's list), 01 a built-in vector,
// 10 a built-in matrix, 11 a built-in texture (the low bits index the built-in table). The process-wide
// registry turns texts into ids and back from any thread; names set before it exists (static
// initialisers) are queued and named when it starts.

#include <cstdint>

struct FastPropertyName
{
    static constexpr int32_t kNone = -1;
    static constexpr uint32_t kSpaceMask = 0xC0000000u;
    static constexpr uint32_t kIndexMask = 0x3FFFFFFFu;
    static constexpr uint32_t kBuiltinVectorBits = 0x40000000u;
    static constexpr uint32_t kBuiltinMatrixBits = 0x80000000u;
    static constexpr uint32_t kBuiltinTextureBits = 0xC0000000u;

    int32_t index = kNone;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { SetName(name); }

    // Before the registry exists the name is queued and the id left as it is: the text must outlive the
    // queue (string literals). "<noninit>" gives -1.
    void SetName(const char* name);
    // Never null; "<noninit>" for -1 and for ids nothing answers to.
    const char* GetName() const;
    // The id the text has or gets; -1 before the registry exists and for "<noninit>".
    static int32_t IdFromName(const char* name);

    bool IsValid() const { return index != kNone; }
    bool IsBuiltin() const { return index != kNone && (uint32_t(index) & kSpaceMask) != 0; }
    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator!=(const FastPropertyName& other) const { return index != other.index; }
    bool operator<(const FastPropertyName& other) const { return index < other.index; }
};

// The 28-bit name hash of material animation bindings: CRC-32 of the text masked with 0x0FFFFFFF.
uint32_t HashPropertyName(const char* name);
// The id of the known text with this hash (the last in text order when several share it), else -1.
int32_t FindPropertyNameByHash(uint32_t hash);

// The runtime start-up and clean-up hooks (registered at order 0); exposed for tests and tools.
void InitializePropertyNameRegistry();
void CleanupPropertyNameRegistry();
bool IsPropertyNameRegistryCreated();
// Registered indices handed out so far (the empty name included).
uint32_t GetRegisteredPropertyNameCount();
// Names waiting for the registry.
uint32_t GetPendingPropertyNameCount();
