#pragma once

// Counts the process's threads by their system name, for tests of threads that must start and end.

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace gfxtest
{
inline int CountThreadsNamed(const std::string& name)
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        std::getline(comm, line);
        count += line == name ? 1 : 0;
    }
    closedir(tasks);
    return count;
}

// A joined thread's task entry can outlive the join by a moment under emulation: poll briefly.
inline int ThreadsNamedAfterSettling(const std::string& name, int expected)
{
    int count = CountThreadsNamed(name);
    for (int i = 0; i < 200 && count != expected; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = CountThreadsNamed(name);
    }
    return count;
}
} // namespace gfxtest
