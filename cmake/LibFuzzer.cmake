# libFuzzer programs, built by clang where its i386 fuzzer runtime exists, and never by default
# (`cmake --build build --target <name>`). libFuzzer steers by clang's coverage, so the sources named are
# compiled again by clang; the libraries are linked as they are.
find_program(VELTO_CLANGXX clang++)
if(VELTO_CLANGXX AND NOT DEFINED VELTO_FUZZER_RUNTIME)
    execute_process(COMMAND ${VELTO_CLANGXX} -m32 -print-file-name=libclang_rt.fuzzer-i386.a
        OUTPUT_VARIABLE _runtime OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT EXISTS "${_runtime}")
        file(GLOB _runtime "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-i386.a")
    endif()
    set(VELTO_FUZZER_RUNTIME "${_runtime}" CACHE INTERNAL "clang's i386 libFuzzer runtime")
endif()

# velto_add_libfuzzer(<target> <program> SOURCES <clang-compiled files> LIBRARIES <targets>
#                     [SYSTEM_LIBRARIES <link flags>])
function(velto_add_libfuzzer target program)
    if(NOT VELTO_CLANGXX OR NOT VELTO_FUZZER_RUNTIME)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "SOURCES;LIBRARIES;SYSTEM_LIBRARIES")
    separate_arguments(_target_flags UNIX_COMMAND "${VELTO_TARGET_FLAGS}")
    set(_library_files)
    foreach(_library IN LISTS ARG_LIBRARIES)
        list(APPEND _library_files $<TARGET_FILE:${_library}>)
    endforeach()
    set(_fuzzer "${CMAKE_CURRENT_BINARY_DIR}/${program}")
    add_custom_command(OUTPUT ${_fuzzer}
        COMMAND ${VELTO_CLANGXX} ${_target_flags} -std=c++20
            -g -O1 -fsanitize=fuzzer,address,undefined -I${PROJECT_SOURCE_DIR} ${ARG_SOURCES}
            -Wl,--start-group ${_library_files} -Wl,--end-group ${ARG_SYSTEM_LIBRARIES} -lpthread -o ${_fuzzer}
        DEPENDS ${ARG_SOURCES} ${ARG_LIBRARIES}
        COMMENT "Building ${target} with clang's libFuzzer"
        VERBATIM)
    add_custom_target(${target} DEPENDS ${_fuzzer})
endfunction()
