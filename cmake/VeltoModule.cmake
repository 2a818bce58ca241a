# Helpers that turn one folder into one library with its tests and benchmarks.
#
#   velto_add_module(<Name>
#       [DEPS <targets>...]            # libraries this one uses (public: callers see them too)
#       [PRIVATE_DEPS <targets>...]    # libraries used only inside the .cpp files
#       [TEST_DEPS <targets>...]       # extra libraries for the test executable
#       [BENCHMARK_DEPS <targets>...]) # extra libraries for the benchmark executable
#
# Builds the static library Velto<Name> from every .cpp/.c below the current folder, except the Tests/
# and Benchmarks/ folders and sub-folders that have a CMakeLists.txt of their own (they are modules).
# Tests/*.cpp becomes Velto<Name>Tests, registered with CTest; Benchmarks/*.cpp becomes
# Velto<Name>Benchmarks, built with the tree and run only on request (target run-benchmarks).

include_guard(GLOBAL)

function(_velto_collect_sources out_var dir)
    file(GLOB_RECURSE _all CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c" "${dir}/*.h" "${dir}/*.hpp")
    file(GLOB_RECURSE _nested CONFIGURE_DEPENDS "${dir}/*/CMakeLists.txt")
    set(_result)
    foreach(_file IN LISTS _all)
        file(RELATIVE_PATH _rel "${dir}" "${_file}")
        if(_rel MATCHES "(^|/)(Tests|Benchmarks)/")
            continue()
        endif()
        set(_skip FALSE)
        foreach(_cm IN LISTS _nested)
            get_filename_component(_sub "${_cm}" DIRECTORY)
            string(FIND "${_file}" "${_sub}/" _pos)
            if(_pos EQUAL 0)
                set(_skip TRUE)
                break()
            endif()
        endforeach()
        if(NOT _skip)
            list(APPEND _result "${_file}")
        endif()
    endforeach()
    set(${out_var} "${_result}" PARENT_SCOPE)
endfunction()

function(velto_add_module name)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;BENCHMARK_DEPS" ${ARGN})
    set(lib Velto${name})
    _velto_collect_sources(sources "${CMAKE_CURRENT_SOURCE_DIR}")
    add_library(${lib} STATIC ${sources})
    add_library(Velto::${name} ALIAS ${lib})
    # Includes are written from the tree root: #include "Runtime/Core/Memory/MemoryLabel.h".
    target_include_directories(${lib} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${lib} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    target_link_libraries(${lib} PRIVATE velto_warnings)

    file(GLOB test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/Tests/*.cpp")
    if(test_sources AND VELTO_BUILD_TESTS)
        add_executable(${lib}Tests ${test_sources})
        target_link_libraries(${lib}Tests PRIVATE ${lib} ${ARG_TEST_DEPS} VeltoTestSupport velto_warnings)
        gtest_discover_tests(${lib}Tests
            DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
            WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
            PROPERTIES TIMEOUT 120 ENVIRONMENT "VELTO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    endif()

    file(GLOB bench_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/Benchmarks/*.cpp")
    if(bench_sources AND VELTO_BUILD_BENCHMARKS)
        add_executable(${lib}Benchmarks ${bench_sources})
        target_link_libraries(${lib}Benchmarks PRIVATE ${lib} ${ARG_BENCHMARK_DEPS} VeltoBenchmarkSupport
            velto_warnings)
        set_property(GLOBAL APPEND PROPERTY VELTO_BENCHMARK_TARGETS ${lib}Benchmarks)
    endif()
endfunction()

# A program that is not the player (test-data writers and the like), built from its folder.
function(velto_add_tool name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    _velto_collect_sources(sources "${CMAKE_CURRENT_SOURCE_DIR}")
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} velto_warnings)
endfunction()
