#pragma once

// How the threaded client hands property tables to the render thread: copied into the command stream in
// their flat form, or shared by reference. The property tables' module installs it
// (InterfaceSlot<IShaderPropertyTableTransfer>); while nothing is installed tables are applied on the
// calling thread instead.

#include <cstdint>

class ShaderPropertyTable;

class IShaderPropertyTableTransfer
{
public:
    virtual ~IShaderPropertyTableTransfer() = default;

    // A table without properties is not sent at all.
    virtual int32_t GetPropertyCount(const ShaderPropertyTable& table) const = 0;
    virtual uint32_t GetFlatSize(const ShaderPropertyTable& table) const = 0;
    virtual void WriteFlat(const ShaderPropertyTable& table, void* destination) const = 0;
    // A temporary read-only table over flat bytes that outlive it; null for bytes that are no table.
    virtual ShaderPropertyTable* AttachFlat(const void* bytes, uint32_t size) const = 0;
    virtual void DestroyAttached(ShaderPropertyTable* table) const = 0;
    // One reference more for a holder on another thread, and its release (the last one frees the table).
    virtual void Retain(const ShaderPropertyTable& table) const = 0;
    virtual void Release(const ShaderPropertyTable* table) const = 0;
};
