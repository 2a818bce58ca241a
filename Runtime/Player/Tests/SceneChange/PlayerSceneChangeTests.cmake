# The player's scene-change housekeeping behind real scene loads: the player's hooks installed in the
# scene loader, over the loading library's scene test fixture and level files written by the asset writer.
if(VELTO_BUILD_TESTS)
    set(_loading_tests "${PROJECT_SOURCE_DIR}/Runtime/Loading/Tests")
    add_executable(VeltoPlayerSceneChangeTests "${CMAKE_CURRENT_LIST_DIR}/PlayerSceneChangeTests.cpp"
        "${_loading_tests}/SceneTestSupport.cpp" "${_loading_tests}/LoadingTestSupport.cpp")
    target_link_libraries(VeltoPlayerSceneChangeTests PRIVATE VeltoPlayer VeltoAssetFileWriter VeltoTestSupport
        velto_warnings)
    gtest_discover_tests(VeltoPlayerSceneChangeTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        PROPERTIES TIMEOUT 120 ENVIRONMENT "VELTO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endif()
