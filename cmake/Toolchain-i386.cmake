# The player's one target: 32-bit x86 Linux, SSE2 single-precision floating point, against Debian's
# i386 packages. Every target of the tree is built with these settings.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)

# SSE2 for all float arithmetic (never x87) and no fused multiply-add, so float results are bit-exact.
# 64-bit file offsets everywhere so that files past 2 GiB work with the 32-bit ABI.
# VELTO_TARGET_FLAGS is also read by programs built outside CMake's compilers (the clang fuzzer).
set(VELTO_TARGET_FLAGS "-m32 -msse2 -mfpmath=sse -ffp-contract=off -D_FILE_OFFSET_BITS=64")
set(CMAKE_C_FLAGS_INIT "${VELTO_TARGET_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VELTO_TARGET_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Find i386 libraries, CMake package configs and pkg-config files, never the host's 64-bit ones.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(FIND_LIBRARY_USE_LIB64_PATHS OFF)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
