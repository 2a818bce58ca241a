# The player over the sample game: its frames in this process (a program of its own: the player owns the
# process's engine and runtime), and its start-up to the first Update beside a small C program that embeds
# the same managed runtime and loads the same assemblies.
if(VELTO_BUILD_BENCHMARKS)
    set(_sample "${CMAKE_BINARY_DIR}/sample")
    add_executable(VeltoPlayerSampleBenchmarks "${CMAKE_CURRENT_LIST_DIR}/Sample/SampleFrameBenchmarks.cpp")
    target_link_libraries(VeltoPlayerSampleBenchmarks PRIVATE VeltoPlayer VeltoBenchmarkSupport velto_warnings)
    target_compile_definitions(VeltoPlayerSampleBenchmarks PRIVATE VELTO_SAMPLE_GAME_FOLDER="${_sample}")
    add_dependencies(VeltoPlayerSampleBenchmarks sample-game-data)
    set_property(GLOBAL APPEND PROPERTY VELTO_BENCHMARK_TARGETS VeltoPlayerSampleBenchmarks)

    # The start-up reference: plain C, the runtime reached only through dlopen, like the player.
    add_executable(velto-mono-embedding-host "${CMAKE_CURRENT_LIST_DIR}/StartUp/MonoEmbeddingHost.c")
    target_link_libraries(velto-mono-embedding-host PRIVATE ${CMAKE_DL_LIBS})
    add_executable(VeltoPlayerStartUpBenchmarks "${CMAKE_CURRENT_LIST_DIR}/StartUp/StartUpBenchmarks.cpp")
    target_link_libraries(VeltoPlayerStartUpBenchmarks PRIVATE VeltoBenchmarkSupport velto_warnings)
    string(JOIN " " _runner ${VELTO_TARGET_RUNNER})
    target_compile_definitions(VeltoPlayerStartUpBenchmarks PRIVATE VELTO_SAMPLE_GAME_FOLDER="${_sample}"
        VELTO_PLAYER_PROGRAM="$<TARGET_FILE:velto-player>"
        VELTO_EMBEDDING_HOST_PROGRAM="$<TARGET_FILE:velto-mono-embedding-host>" VELTO_TARGET_RUNNER="${_runner}")
    add_dependencies(VeltoPlayerStartUpBenchmarks sample-game-data velto-player velto-mono-embedding-host)
    set_property(GLOBAL APPEND PROPERTY VELTO_BENCHMARK_TARGETS VeltoPlayerStartUpBenchmarks)
endif()
