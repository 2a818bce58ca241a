#include "Runtime/Platform/Linux/Input/JoystickNameRegistry.h"

#include "Runtime/Core/Registries/RuntimeInitializeAndCleanup.h"
#include "Runtime/Platform/Linux/PlatformClock.h"

#include <cstring>

namespace
{
PlatformJoystickNamesHook g_PlatformJoystickNames = nullptr;
LazyStaticObject<JoystickNameRegistry> s_Registry(kLabelInput, kLazyStaticCreateByOwner);

bool SameName(const EngineString& stored, const char* name)
{
    uint32_t length = uint32_t(std::strlen(name));
    return stored.size() == length && std::memcmp(stored.c_str(), name, length) == 0;
}
} // namespace

PlatformJoystickNamesHook SetPlatformJoystickNamesHook(PlatformJoystickNamesHook hook)
{
    PlatformJoystickNamesHook previous = g_PlatformJoystickNames;
    g_PlatformJoystickNames = hook;
    return previous;
}

void GetPlatformJoystickNames(JoystickNameList& names)
{
    names.clear();
    if (g_PlatformJoystickNames != nullptr)
        g_PlatformJoystickNames(names);
}

int32_t JoystickNameRegistry::Position(const char* name) const
{
    for (size_t i = 0; i < m_Devices.size(); ++i)
        if (SameName(m_Devices[i].name, name))
            return int32_t(i);
    return -1;
}

int32_t JoystickNameRegistry::NumberOf(int32_t position)
{
    double now = GetTimeSinceStartup();
    if (now - m_LastRefreshTime > 1.0)
    {
        GetPlatformJoystickNames(m_PlatformNames);
        m_LastRefreshTime = now;
    }
    return int32_t(m_PlatformNames.size()) + position;
}

int32_t JoystickNameRegistry::Find(const char* name)
{
    if (name == nullptr)
        return -1;
    int32_t position = Position(name);
    return position < 0 ? -1 : NumberOf(position);
}

int32_t JoystickNameRegistry::FindOrAdd(const char* name)
{
    if (name == nullptr)
        return -1;
    int32_t position = Position(name);
    if (position < 0)
    {
        m_Devices.push_back(Device{EngineString(name), true});
        position = int32_t(m_Devices.size()) - 1;
    }
    return NumberOf(position);
}

void JoystickNameRegistry::SetConnected(const char* name, bool connected)
{
    if (name == nullptr)
        return;
    for (Device& device : m_Devices)
        if (SameName(device.name, name))
            device.connected = connected;
}

void JoystickNameRegistry::GetNames(JoystickNameList& names) const
{
    names.clear();
    for (const Device& device : m_Devices)
        names.push_back(device.connected ? device.name : EngineString());
}

JoystickNameRegistry& GetJoystickNameRegistry()
{
    return s_Registry.GetOrCreate();
}

int32_t FindJoystickName(const char* name)
{
    return GetJoystickNameRegistry().Find(name);
}

int32_t FindOrAddJoystickName(const char* name)
{
    return GetJoystickNameRegistry().FindOrAdd(name);
}

void SetJoystickNameConnected(const char* name, bool connected)
{
    GetJoystickNameRegistry().SetConnected(name, connected);
}

void GetJoystickNames(JoystickNameList& names)
{
    GetJoystickNameRegistry().GetNames(names);
}
