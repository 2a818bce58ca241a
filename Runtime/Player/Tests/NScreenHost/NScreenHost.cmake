# The host process of the host bridge tests: a separate 32-bit program over the channel's creator path.
# The tests start it themselves, under the emulator where the build found one.
if(VELTO_BUILD_TESTS)
    add_executable(VeltoNScreenHost "${CMAKE_CURRENT_LIST_DIR}/NScreenHost.cpp")
    target_link_libraries(VeltoNScreenHost PRIVATE VeltoPlayer velto_warnings)
    add_dependencies(VeltoPlayerTests VeltoNScreenHost)
    target_compile_definitions(VeltoPlayerTests PRIVATE VELTO_NSCREEN_HOST="$<TARGET_FILE:VeltoNScreenHost>"
        VELTO_NSCREEN_HOST_RUNNER="${VELTO_TARGET_RUNNER}")
endif()
