# The build's version values, fixed when the tree is configured. Each can be given on the command
# line; otherwise the source revision and branch come from git and the build time from
# SOURCE_DATE_EPOCH (reproducible builds) or the configure time.
#
#   VELTO_VERSION          major.minor.revision, a release-type letter (a b f p x) and a build number
#   VELTO_SOURCE_REVISION  12 lower-case hexadecimal digits
#   VELTO_SOURCE_BRANCH    the source branch name
#   VELTO_BUILD_TIME       seconds since 1970-01-01 00:00 UTC

include_guard(GLOBAL)

set(VELTO_VERSION "1.0.0f1" CACHE STRING "Engine version text")

find_package(Git QUIET)
function(_velto_git out_var)
    set(_value "")
    if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" ${ARGN}
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE _value OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_QUIET RESULT_VARIABLE _result)
        if(NOT _result EQUAL 0)
            set(_value "")
        endif()
    endif()
    set(${out_var} "${_value}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED VELTO_SOURCE_REVISION)
    _velto_git(_revision rev-parse HEAD)
    if(_revision MATCHES "^[0-9a-f]+$")
        string(SUBSTRING "${_revision}" 0 12 _revision)
    else()
        set(_revision "000000000000")
    endif()
    set(VELTO_SOURCE_REVISION "${_revision}")
endif()
if(NOT DEFINED VELTO_SOURCE_BRANCH)
    _velto_git(_branch rev-parse --abbrev-ref HEAD)
    if(_branch STREQUAL "" OR _branch STREQUAL "HEAD")
        set(_branch "main")
    endif()
    set(VELTO_SOURCE_BRANCH "${_branch}")
endif()
if(NOT DEFINED VELTO_BUILD_TIME)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(VELTO_BUILD_TIME "$ENV{SOURCE_DATE_EPOCH}")
    else()
        string(TIMESTAMP VELTO_BUILD_TIME "%s" UTC)
    endif()
endif()

if(NOT VELTO_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.[0-9]+[abfpx][0-9]+$")
    message(FATAL_ERROR "VELTO_VERSION '${VELTO_VERSION}' is not of the form 1.2.3f4")
endif()
set(VELTO_VERSION_MAJOR_MINOR "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
if(NOT VELTO_SOURCE_REVISION MATCHES "^[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
    message(FATAL_ERROR "VELTO_SOURCE_REVISION '${VELTO_SOURCE_REVISION}' is not 12 lower-case hexadecimal digits")
endif()
if(VELTO_SOURCE_BRANCH MATCHES "[\"\\\\]")
    message(FATAL_ERROR "VELTO_SOURCE_BRANCH '${VELTO_SOURCE_BRANCH}' holds a quote or backslash")
endif()
if(NOT VELTO_BUILD_TIME MATCHES "^[0-9]+$")
    message(FATAL_ERROR "VELTO_BUILD_TIME '${VELTO_BUILD_TIME}' is not a count of seconds")
endif()

# Writes the values as a header for the one source file that returns them.
function(velto_write_build_version_header path)
    configure_file("${PROJECT_SOURCE_DIR}/cmake/BuildVersionValues.h.in" "${path}" @ONLY)
endfunction()
