# Writes, for every library and program of the tree, its source folder, its sources and the libraries it
# links directly. scripts/check-layering.py reads this to refuse includes that reach a library the
# includer does not list.

include_guard(GLOBAL)

function(_velto_collect_targets out_var dir)
    get_property(_targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(_subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(_sub IN LISTS _subdirs)
        _velto_collect_targets(_nested "${_sub}")
        list(APPEND _targets ${_nested})
    endforeach()
    set(${out_var} "${_targets}" PARENT_SCOPE)
endfunction()

function(velto_write_layering_manifest path)
    _velto_collect_targets(_targets "${PROJECT_SOURCE_DIR}")
    set(_text "")
    foreach(_t IN LISTS _targets)
        get_target_property(_type ${_t} TYPE)
        if(NOT _type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        get_target_property(_dir ${_t} SOURCE_DIR)
        get_target_property(_sources ${_t} SOURCES)
        get_target_property(_links ${_t} LINK_LIBRARIES)
        if(NOT _links)
            set(_links "")
        endif()
        string(APPEND _text "${_t}\t${_type}\t${_dir}\t${_sources}\t${_links}\n")
    endforeach()
    file(WRITE "${path}" "${_text}")
endfunction()
