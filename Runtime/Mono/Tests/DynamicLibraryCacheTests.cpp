#include "Runtime/Mono/DynamicLibraryCache.h"
#include "Runtime/Mono/Tests/Support/MonoTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
EngineString Text(const std::string& s)
{
    return EngineString(s.c_str());
}
} // namespace

TEST(DynamicLibraryCache, OpensANameOnceAndReturnsTheSameHandle)
{
    EngineString path = Text(MonoStubPath("MonoStubComplete"));
    int before = GetDynamicLibraryCacheSize();
    void* first = LoadDynamicLibrary(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadDynamicLibrary(path), first);
    EXPECT_EQ(GetLoadedDynamicLibrary(path), first);
    EXPECT_EQ(GetDynamicLibraryCacheSize(), before + 1);
    UnloadDynamicLibrary(path);
    EXPECT_FALSE(IsDynamicLibraryCached(path));
    // Unknown names and handles are left alone.
    UnloadDynamicLibrary(path);
    int dummy = 0;
    UnloadDynamicLibrary(static_cast<void*>(&dummy));
    EXPECT_EQ(GetDynamicLibraryCacheSize(), before);
}

TEST(DynamicLibraryCache, TwoPathTextsOfOneLibraryAreTwoEntries)
{
    // The tests run in the build folder of the module, where the stubs sit in "Stubs".
    EngineString absolute = Text(MonoStubPath("MonoStubWithoutTwo"));
    EngineString relative("Stubs/MonoStubWithoutTwo.so");
    ASSERT_EQ(access(relative.c_str(), R_OK), 0) << "run from the module's build folder";
    void* a = LoadDynamicLibrary(absolute);
    void* b = LoadDynamicLibrary(relative);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(IsDynamicLibraryCached(absolute));
    EXPECT_TRUE(IsDynamicLibraryCached(relative));
    // "/..." sorts before "S...": the absolute entry goes, and the loader's second count keeps the
    // library open for the other.
    UnloadDynamicLibrary(a);
    EXPECT_FALSE(IsDynamicLibraryCached(absolute));
    EXPECT_TRUE(IsDynamicLibraryCached(relative));
    dlerror();
    EXPECT_NE(dlsym(b, "mono_domain_get"), nullptr);
    UnloadDynamicLibrary(relative);
}

TEST(DynamicLibraryCache, AFailedOpenIsSilentAndNotCached)
{
    CoreLogCapture log;
    EngineString missing("/no/such/library.so");
    EXPECT_EQ(LoadDynamicLibrary(missing), nullptr);
    EXPECT_FALSE(IsDynamicLibraryCached(missing));
    EXPECT_EQ(LoadDynamicLibrarySymbol(missing, EngineString("anything")), nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(DynamicLibraryCache, AMissingSymbolLogsTheLoadersText)
{
    EngineString path = Text(MonoStubPath("MonoStubWithoutInit"));
    void* handle = LoadDynamicLibrary(path);
    ASSERT_NE(handle, nullptr);
    CoreLogCapture log;
    EXPECT_EQ(LoadLibrarySymbol(handle, EngineString("mono_jit_init_version")), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text.rfind("Could not load symbol mono_jit_init_version : ", 0), 0u)
        << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[0].text.find("mono_jit_init_version"), std::string::npos);
    EXPECT_NE(LoadLibrarySymbol(handle, EngineString("mono_domain_get")), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);
    UnloadDynamicLibrary(handle);
}

TEST(DynamicLibraryCache, SymbolListsStopAtTheFirstMiss)
{
    std::string path = MonoStubPath("MonoStubWithoutInit");
    void* first = nullptr;
    void* second = reinterpret_cast<void*>(1);
    void* third = reinterpret_cast<void*>(2);
    CoreLogCapture log;
    EXPECT_FALSE(LoadDynamicLibrarySymbols(path.c_str(), "mono_domain_get", &first, "mono_jit_init_version", &second,
                                           "mono_get_root_domain", &third, static_cast<const char*>(nullptr)));
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(third, reinterpret_cast<void*>(2));
    void* only = nullptr;
    EXPECT_TRUE(LoadDynamicLibrarySymbols(path.c_str(), "mono_domain_get", &only, static_cast<const char*>(nullptr)));
    EXPECT_EQ(only, first);
    UnloadDynamicLibrary(Text(path));
}

TEST(DynamicLibraryCache, AddSharedLibraryExtensionAlwaysAppends)
{
    EXPECT_EQ(AddSharedLibraryExtension(EngineString("libfoo")), "libfoo.so");
    EXPECT_EQ(AddSharedLibraryExtension(EngineString("libfoo.so")), "libfoo.so.so");
}
