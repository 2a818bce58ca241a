// Start-up of the player on the sample game to its script's first Update, beside the smallest C program
// that embeds the same managed runtime, loads the same assemblies and runs the same Update
// (velto-mono-embedding-host). Whole processes, each timed from its start to the line "Update 1" on its
// standard output; the rest of the run is not timed. The player runs as the README's player line starts it,
// from a folder of its own (a copy of the executable named Game beside the sample's data folder) with a
// fresh home.

#include "Tests/BenchmarkSupport/BenchmarkPairs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

// The player's folder and home, made once and removed at exit.
struct GameFolder
{
    fs::path root;
    std::string error;

    GameFolder()
    {
        char pattern[] = "/tmp/velto-startup-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            error = "no temporary folder";
            return;
        }
        root = pattern;
        std::error_code failed;
        fs::create_directory(root / "home", failed);
        fs::copy_file(VELTO_PLAYER_PROGRAM, root / "Game", failed);
        if (!failed)
            fs::create_directory_symlink(fs::path(VELTO_SAMPLE_GAME_FOLDER) / "Game_Data", root / "Game_Data", failed);
        if (failed)
            error = "cannot lay out the game folder: " + failed.message();
    }
    ~GameFolder()
    {
        std::error_code ignored;
        if (!root.empty())
            fs::remove_all(root, ignored);
    }
};

GameFolder& Folder()
{
    static GameFolder folder;
    return folder;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// Runs the program (through the target runner where there is one) in folder; the seconds until "Update 1"
// came on its standard output, or a negative value when it never came or the program failed.
double SecondsToFirstUpdate(std::vector<std::string> command, const fs::path& folder)
{
    std::vector<std::string> words = Words(VELTO_TARGET_RUNNER);
    words.insert(words.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        if (std::strncmp(*variable, "HOME=", 5) != 0 && std::strncmp(*variable, "XDG_CONFIG_HOME=", 16) != 0)
            variables.emplace_back(*variable);
    }
    variables.push_back("HOME=" + (Folder().root / "home").string());
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    int output[2];
    if (pipe(output) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0)
    {
        close(output[0]);
        return -1;
    }
    double seconds = -1;
    std::string seen;
    char buffer[4096];
    for (ssize_t count; (count = read(output[0], buffer, sizeof buffer)) > 0;)
    {
        if (seconds >= 0)
            continue;
        seen.append(buffer, size_t(count));
        if (seen.find("Update 1\n") != std::string::npos)
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        else if (seen.size() > 8192)
            seen.erase(0, seen.size() - 16);
    }
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void RunToFirstUpdate(benchmark::State& state, const std::vector<std::string>& command)
{
    if (!Folder().error.empty())
        return state.SkipWithError(Folder().error.c_str());
    for (auto _ : state)
    {
        const double seconds = SecondsToFirstUpdate(command, Folder().root);
        if (seconds < 0)
            return state.SkipWithError("the program did not reach its first Update");
        state.SetIterationTime(seconds);
    }
}

void BM_PlayerStartUpToFirstUpdate(benchmark::State& state)
{
    RunToFirstUpdate(state, {(Folder().root / "Game").string(), "-batchmode", "-nographics", "-logfile", "-"});
}
BENCHMARK(BM_PlayerStartUpToFirstUpdate)->UseManualTime()->Iterations(4)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EmbeddingHostToFirstUpdate(benchmark::State& state)
{
    RunToFirstUpdate(state, {VELTO_EMBEDDING_HOST_PROGRAM, (Folder().root / "Game_Data").string()});
}
BENCHMARK(BM_EmbeddingHostToFirstUpdate)->UseManualTime()->Iterations(4)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace

VELTO_BENCHMARK_PAIR("BM_PlayerStartUpToFirstUpdate", "BM_EmbeddingHostToFirstUpdate");
