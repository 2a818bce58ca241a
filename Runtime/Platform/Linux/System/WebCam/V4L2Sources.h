#pragma once

// The calls the web camera makes on Video4Linux2 device nodes; tests install a fake device.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

struct V4L2Sources
{
    int (*stat)(const char* path) = nullptr; // 0 when the node exists
    int (*open)(const char* path, int flags) = nullptr;
    int (*close)(int fd) = nullptr;
    int (*ioctl)(int fd, unsigned long request, void* argument) = nullptr;
    void* (*mmap)(size_t length, int fd, off_t offset) = nullptr; // MAP_FAILED on failure
    int (*munmap)(void* address, size_t length) = nullptr;
};

const V4L2Sources& GetV4L2Sources();
// Fields left null take the real call; returns the previous table.
V4L2Sources SetV4L2Sources(const V4L2Sources& sources);
