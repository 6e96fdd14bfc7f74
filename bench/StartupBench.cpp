// Start-up of the game as a whole process, beside a floor program, in turn in one run:
//
//   build/default/bench/bench_StartupBench --benchmark_counters_tabular=true
//
// Each iteration runs `zorblit --headless --fast --frames 1` (exec, the whole start-up, the first frame
// and the quit a player closing the app makes) and then the floor program (exec, open SQLite,
// read every packaged asset; bench/floor), both on the build's assets, and times each from the
// spawn to the end of the process. Startup/first gives both a new data folder each time (a
// first start); Startup/later keeps the data folder of an earlier run. game_over_floor is the
// ratio of the two times; the benchmark's own time is the game's. game_cpu_over_floor is the
// same for the processor time the two processes used (user and system), which leaves out what
// each waited for (the disk's syncs above all).
//
// libraries_ms is a third program run in turn with the two, one that only loads the libraries
// the game links (bench/floor/StartupLibraries.cpp) and exits; libraries_over_floor is its time
// over the floor's: the part of any start of the game that the system's loader spends before
// any of the game's code runs.
//
// StartupWithMedia runs the later start in turn as it is and with the media libraries (video
// demuxing, codecs, scaling, resampling) preloaded, as they were loaded at every start while the
// program linked them; game_over_game_with_media is the ratio of the two.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace
{

const std::filesystem::path ASSETS = std::filesystem::path(ZORBLIT_BINARY_DIR) / "assets";

struct RunTimes
{
    // From the spawn to the end of the process; negative when it could not run or did not exit
    // with 0.
    double seconds = -1.0;
    // Processor time of the process, user and system.
    double cpuSeconds = 0.0;
};

// Runs a program with its output thrown away, with `extraEnvironment` ("NAME=value") added to
// ours when not empty.
RunTimes RunTimed(const std::vector<std::string>& arguments, const std::string& extraEnvironment = "")
{
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        environment.push_back(*entry);
    }
    if (!extraEnvironment.empty())
    {
        environment.push_back(const_cast<char*>(extraEnvironment.c_str()));
    }
    environment.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        return {};
    }
    int status = 0;
    struct rusage usage = {};
    if (wait4(child, &status, 0, &usage) != child)
    {
        return {};
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        return {};
    }
    const auto toSeconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + 1e-6 * static_cast<double>(time.tv_usec); };
    return {seconds, toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime)};
}

// The seconds of RunTimed alone.
double Run(const std::vector<std::string>& arguments, const std::string& extraEnvironment = "")
{
    return RunTimed(arguments, extraEnvironment).seconds;
}

std::filesystem::path NewFolder(const std::string& name)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zorblit-startup-" + name + "-" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(folder);
    return folder;
}

void BM_Startup(benchmark::State& state)
{
    const bool firstStart = state.range(0) == 0;
    state.SetLabel(firstStart ? "first start" : "later start");
    std::filesystem::path gameData = NewFolder("game");
    std::filesystem::path floorData = NewFolder("floor");
    const auto game = [&] {
        return RunTimed({ZORBLIT_GAME_PROGRAM, "--headless", "--fast", "--frames", "1", "--data-dir", gameData.string(),
                         "--assets", ASSETS.string()});
    };
    const auto floor = [&] { return RunTimed({ZORBLIT_FLOOR_PROGRAM, floorData.string(), ASSETS.string()}); };
    const auto libraries = [] { return RunTimed({ZORBLIT_LIBRARIES_PROGRAM}); };
    if (!firstStart && (game().seconds < 0.0 || floor().seconds < 0.0))
    {
        state.SkipWithError("the game or the floor program does not run");
        return;
    }
    double gameSeconds = 0.0;
    double floorSeconds = 0.0;
    double gameCpuSeconds = 0.0;
    double floorCpuSeconds = 0.0;
    double librariesSeconds = 0.0;
    for (auto _ : state)
    {
        if (firstStart)
        {
            std::filesystem::remove_all(gameData);
            std::filesystem::remove_all(floorData);
        }
        const RunTimes gameRun = game();
        const RunTimes floorRun = floor();
        const RunTimes librariesRun = libraries();
        if (gameRun.seconds < 0.0 || floorRun.seconds < 0.0 || librariesRun.seconds < 0.0)
        {
            state.SkipWithError("the game, the floor program or the libraries program failed");
            break;
        }
        state.SetIterationTime(gameRun.seconds);
        gameSeconds += gameRun.seconds;
        floorSeconds += floorRun.seconds;
        gameCpuSeconds += gameRun.cpuSeconds;
        floorCpuSeconds += floorRun.cpuSeconds;
        librariesSeconds += librariesRun.seconds;
    }
    std::filesystem::remove_all(gameData);
    std::filesystem::remove_all(floorData);
    const double runs = static_cast<double>(state.iterations());
    state.counters["game_ms"] = runs > 0 ? 1000.0 * gameSeconds / runs : 0.0;
    state.counters["floor_ms"] = runs > 0 ? 1000.0 * floorSeconds / runs : 0.0;
    state.counters["game_over_floor"] = floorSeconds > 0.0 ? gameSeconds / floorSeconds : 0.0;
    state.counters["game_cpu_ms"] = runs > 0 ? 1000.0 * gameCpuSeconds / runs : 0.0;
    state.counters["game_cpu_over_floor"] = floorCpuSeconds > 0.0 ? gameCpuSeconds / floorCpuSeconds : 0.0;
    state.counters["libraries_ms"] = runs > 0 ? 1000.0 * librariesSeconds / runs : 0.0;
    state.counters["libraries_over_floor"] = floorSeconds > 0.0 ? librariesSeconds / floorSeconds : 0.0;
}
BENCHMARK(BM_Startup)->Arg(0)->Arg(1)->ArgName("later")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

std::string MediaPreload()
{
    const auto file = [](const char* stem, int major) { return std::string(stem) + ".so." + std::to_string(major); };
    return "LD_PRELOAD=" + file("libavformat", LIBAVFORMAT_VERSION_MAJOR) + " " + file("libavcodec", LIBAVCODEC_VERSION_MAJOR) +
           " " + file("libswscale", LIBSWSCALE_VERSION_MAJOR) + " " + file("libswresample", LIBSWRESAMPLE_VERSION_MAJOR) + " " +
           file("libavutil", LIBAVUTIL_VERSION_MAJOR);
}

void BM_StartupWithMedia(benchmark::State& state)
{
    state.SetLabel("later start");
    const std::filesystem::path gameData = NewFolder("media");
    const std::string preload = MediaPreload();
    const auto game = [&](const std::string& environment) {
        return Run({ZORBLIT_GAME_PROGRAM, "--headless", "--fast", "--frames", "1", "--data-dir", gameData.string(), "--assets",
                    ASSETS.string()},
                   environment);
    };
    if (game("") < 0.0 || game(preload) < 0.0)
    {
        state.SkipWithError("the game does not run, or not with the media libraries preloaded");
        return;
    }
    double plainSeconds = 0.0;
    double mediaSeconds = 0.0;
    for (auto _ : state)
    {
        const double plain = game("");
        const double media = game(preload);
        if (plain < 0.0 || media < 0.0)
        {
            state.SkipWithError("the game failed");
            break;
        }
        state.SetIterationTime(plain);
        plainSeconds += plain;
        mediaSeconds += media;
    }
    std::filesystem::remove_all(gameData);
    state.counters["game_over_game_with_media"] = mediaSeconds > 0.0 ? plainSeconds / mediaSeconds : 0.0;
}
BENCHMARK(BM_StartupWithMedia)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
