#pragma once

// A text that names this machine from run to run: the system's machine identifier, else an MD5 digest of
// the network interfaces' hardware address records. Derived once per process when a derivation succeeds.

#include "Runtime/Core/Text/EngineString.h"

// Owned here, never freed by callers.
const char* GetDeviceUniqueIdentifier();
// 32 lower-case hexadecimal digits, or "" (with "Error getting DUID: %s") when the interface list cannot be read.
const char* ComputeInterfaceDUID();
// First line of /sys/class/net/eth0/address, or "".
EngineString GetEth0HardwareAddress();

// Forgets the kept identifier (tests).
void ResetDeviceUniqueIdentifier();
