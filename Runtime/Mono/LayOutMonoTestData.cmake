# Lays out the managed runtime's part of a game's data folder over Debian's i386 runtime, for the tests
# and benchmarks of the bridge. Run at build time: cmake -DDATA=<folder> -DSOURCE_DIR=<tree> -P this.
set(_runtime /usr/lib/libmonoboehm-2.0.so.1)
set(_corlib /usr/lib/mono/4.5/mscorlib.dll)
set(_config /etc/mono/config)
# Debian installs only the amd64 build of the runtime's System.Native companion; scripts/install-deps.sh
# unpacks the i386 one here.
set(_native "${SOURCE_DIR}/.deps/i386/libmono-native.so")
foreach(_file IN ITEMS "${_runtime}" "${_corlib}" "${_config}" "${_native}")
    if(NOT EXISTS "${_file}")
        message(FATAL_ERROR "${_file} is missing: run scripts/install-deps.sh. Without an i386 libmono-native.so the "
                            "runtime aborts at the first core-library call that needs it.")
    endif()
endforeach()

file(MAKE_DIRECTORY "${DATA}/Managed" "${DATA}/MonoBleedingEdge/x86" "${DATA}/MonoBleedingEdge/etc/mono"
     "${DATA}/Mono/x86" "${DATA}/lib")
file(CREATE_LINK "${_corlib}" "${DATA}/Managed/mscorlib.dll" SYMBOLIC)
file(CREATE_LINK "${_runtime}" "${DATA}/MonoBleedingEdge/x86/libmonobdwgc-2.0.so" SYMBOLIC)
file(CREATE_LINK "${_runtime}" "${DATA}/Mono/x86/libmono.so" SYMBOLIC)
file(COPY_FILE "${_config}" "${DATA}/MonoBleedingEdge/etc/mono/config")
# The runtime's configuration maps System.Native to the first assembly folder's ../lib.
file(COPY_FILE "${_native}" "${DATA}/lib/libmono-native.so")
file(WRITE "${DATA}/boot.config" "scripting-runtime-version=latest\n")
