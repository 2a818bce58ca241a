# Finds how to run the target's executables on this host. A 64-bit kernel without 32-bit support
# refuses i386 programs; there the tests and benchmarks run under qemu-i386 user-mode emulation.
# Sets VELTO_TARGET_RUNNER (empty when programs run natively) and the emulator CMake and CTest use.
# -DVELTO_FORCE_EMULATOR=ON runs them under the emulator even where the kernel could run them, so a
# machine of one kind can check the other's path.

include_guard(GLOBAL)

option(VELTO_FORCE_EMULATOR "Run target programs under qemu-i386 even where they run natively" OFF)

set(_probe_dir "${CMAKE_BINARY_DIR}/CMakeFiles/VeltoTargetProbe")
file(WRITE "${_probe_dir}/probe.c" "int main(void) { return sizeof(void*) == 4 ? 0 : 1; }\n")
try_run(_probe_run _probe_compile "${_probe_dir}/build" "${_probe_dir}/probe.c")

set(VELTO_TARGET_RUNNER "" CACHE INTERNAL "Runs target programs on this host")
if(NOT _probe_compile)
    message(FATAL_ERROR "Cannot build 32-bit x86 programs: install gcc-multilib (scripts/install-deps.sh)")
elseif(VELTO_FORCE_EMULATOR OR NOT "${_probe_run}" STREQUAL "0")
    find_program(VELTO_QEMU_I386 qemu-i386)
    if(NOT VELTO_QEMU_I386)
        message(FATAL_ERROR "This host cannot run i386 programs and qemu-i386 is missing (scripts/install-deps.sh)")
    endif()
    set(VELTO_TARGET_RUNNER "${VELTO_QEMU_I386}" CACHE INTERNAL "Runs target programs on this host")
    set(CMAKE_CROSSCOMPILING_EMULATOR "${VELTO_QEMU_I386}")
    message(STATUS "i386 programs run under ${VELTO_QEMU_I386}")
endif()
