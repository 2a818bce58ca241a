# The player's code that calls managed code, over the real runtime: one runtime per program, started by
# the binding tests' environment over the scripting layer's test data (where the binding test scripts are
# built).
if(VELTO_BUILD_TESTS)
    set(_data "${CMAKE_BINARY_DIR}/Runtime/Mono/TestData/Game_Data")
    set(_bindings_support "${PROJECT_SOURCE_DIR}/artifacts/generated/common/runtime/Tests/Support")
    set(_mono_support "${PROJECT_SOURCE_DIR}/Runtime/Mono/Tests/Support")
    file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
    add_executable(VeltoPlayerRuntimeTests ${_tests} "${_bindings_support}/BindingRuntimeEnvironment.cpp"
        "${_bindings_support}/BindingTestWorld.cpp" "${_mono_support}/MonoTestSupport.cpp"
        "${_mono_support}/LogEntryRecorder.cpp")
    target_link_libraries(VeltoPlayerRuntimeTests PRIVATE VeltoPlayer VeltoAssetFileWriter VeltoTestSupport
        velto_warnings)
    if(VELTO_TARGET_RUNNER)
        set(_emulated 1)
    else()
        set(_emulated 0)
    endif()
    target_compile_definitions(VeltoPlayerRuntimeTests PRIVATE VELTO_MONO_TEST_DATA="${_data}"
        VELTO_MONO_STUB_DIR="${CMAKE_BINARY_DIR}/Runtime/Mono/Stubs" VELTO_EMULATED=${_emulated}
        VELTO_MONO_DEBUG="explicit-null-checks")
    add_dependencies(VeltoPlayerRuntimeTests VeltoBindingTestScripts)
    gtest_discover_tests(VeltoPlayerRuntimeTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        PROPERTIES TIMEOUT 120 ENVIRONMENT "VELTO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endif()
