#pragma once

// A standard-library allocator over the C library's heap, for the reference side of benchmarks: the
// program replaces the global operator new, so a reference container with the default allocator would
// run through the engine's allocators instead of the C library's. The aliases name the containers the
// references use.

#include <cstddef>
#include <cstdlib>
#include <deque>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

template <typename T>
struct CLibraryAllocator
{
    using value_type = T;
    CLibraryAllocator() = default;
    template <typename U>
    CLibraryAllocator(const CLibraryAllocator<U>&)
    {
    }
    T* allocate(size_t count)
    {
        if (void* p = std::malloc(count * sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <typename U>
    bool operator==(const CLibraryAllocator<U>&) const
    {
        return true;
    }
};

using CLibraryString = std::basic_string<char, std::char_traits<char>, CLibraryAllocator<char>>;
using CLibraryInputStringStream = std::basic_istringstream<char, std::char_traits<char>, CLibraryAllocator<char>>;
template <typename T>
using CLibraryVector = std::vector<T, CLibraryAllocator<T>>;
template <typename T>
using CLibraryDeque = std::deque<T, CLibraryAllocator<T>>;
template <typename K, typename V, typename Less = std::less<K>>
using CLibraryMap = std::map<K, V, Less, CLibraryAllocator<std::pair<const K, V>>>;
template <typename K, typename V, typename Less = std::less<K>>
using CLibraryMultimap = std::multimap<K, V, Less, CLibraryAllocator<std::pair<const K, V>>>;
template <typename K, typename Less = std::less<K>>
using CLibrarySet = std::set<K, Less, CLibraryAllocator<K>>;
template <typename K, typename V, typename Hash = std::hash<K>, typename Equal = std::equal_to<K>>
using CLibraryUnorderedMap = std::unordered_map<K, V, Hash, Equal, CLibraryAllocator<std::pair<const K, V>>>;
template <typename K, typename Hash = std::hash<K>, typename Equal = std::equal_to<K>>
using CLibraryUnorderedSet = std::unordered_set<K, Hash, Equal, CLibraryAllocator<K>>;

// std::hash of the C-library string, as of std::string.
template <>
struct std::hash<CLibraryString>
{
    size_t operator()(const CLibraryString& text) const noexcept
    {
        return std::hash<std::string_view>()(std::string_view(text.data(), text.size()));
    }
};
