# Two tiny libraries for the plug-in preloading tests: liba.so needs libb.so and finds it only once it
# is loaded (no run path), so preloading must take two passes.
if(VELTO_BUILD_TESTS)
    set(_dir "${CMAKE_CURRENT_BINARY_DIR}/PreloadLibraries")
    add_library(VeltoPreloadTestB SHARED "${CMAKE_CURRENT_LIST_DIR}/LibraryB.cpp")
    add_library(VeltoPreloadTestA SHARED "${CMAKE_CURRENT_LIST_DIR}/LibraryA.cpp")
    target_link_libraries(VeltoPreloadTestA PRIVATE VeltoPreloadTestB)
    set_target_properties(VeltoPreloadTestA VeltoPreloadTestB PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${_dir}"
        SKIP_BUILD_RPATH ON PREFIX "")
    set_target_properties(VeltoPreloadTestA PROPERTIES OUTPUT_NAME liba)
    set_target_properties(VeltoPreloadTestB PROPERTIES OUTPUT_NAME libb)
    add_dependencies(VeltoPlayerTests VeltoPreloadTestA VeltoPreloadTestB)
    target_compile_definitions(VeltoPlayerTests PRIVATE VELTO_PRELOAD_TEST_LIBRARIES="${_dir}")
endif()
