#include "app/AppOptions.h"

#include "game/ZorblitBootstrap.h"

#include "platform/App.h"
#include "platform/Assets.h"
#include "platform/CredentialStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Time.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

namespace
{

std::atomic<bool> g_stop{false};

void OnSignal(int)
{
    g_stop = true;
}

constexpr double FRAME_TIME = 1.0 / 60.0;

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    auto options = AppOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options)
    {
        std::cerr << "zorblit: " << error << "\n" << AppOptions::Usage();
        return 2;
    }
    if (options->help)
    {
        std::cout << AppOptions::Usage();
        return 0;
    }

    std::filesystem::path dataDir = options->dataDir.empty() ? Platform::App::DefaultDataPath() : options->dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec || !std::filesystem::is_directory(dataDir))
    {
        std::cerr << "zorblit: cannot use data folder " << dataDir << ": " << ec.message() << "\n";
        return 1;
    }
    Platform::App::SetDataPath(dataDir);
    Platform::Log::OpenFile(dataDir / "zorblit.log");
    Platform::Assets::SetRoot(options->assetsDir.empty() ? std::filesystem::path(ZORBLIT_DEFAULT_ASSETS)
                                                         : options->assetsDir);
    try
    {
        Platform::Preferences::OpenShared(dataDir);
        Platform::CredentialStore::OpenShared(dataDir);
    }
    catch (const std::exception& e)
    {
        std::cerr << "zorblit: " << e.what() << "\n";
        return 1;
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    Platform::Log::Info("zorblit " + Platform::App::Version() + " starting, data in " + dataDir.string());
    ZorblitBootstrap::CreateFirstScene();

    Platform::Engine& engine = Platform::Engine::Get();
    auto start = std::chrono::steady_clock::now();
    long long frame = 0;
    for (;;)
    {
        if (g_stop || Platform::App::QuitRequested())
        {
            break;
        }
        if (options->frames && frame >= *options->frames)
        {
            break;
        }
        if (options->seconds && Platform::Time::UnscaledTimeSinceStart() + 1e-9 >= *options->seconds)
        {
            break;
        }
        engine.Step(FRAME_TIME);
        ++frame;
        if (!options->fast)
        {
            // Pace frames to the wall clock like a real app, so network replies arrive in step with play.
            auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(frame * FRAME_TIME));
            std::this_thread::sleep_until(due);
        }
    }

    // Leave as a player closing the app would: pause, then the quit hooks.
    Platform::App::Quit();
    try
    {
        Platform::Preferences::CloseShared();
        Platform::CredentialStore::CloseShared();
    }
    catch (const std::exception& e)
    {
        Platform::Log::Error(std::string("Saving preferences at quit failed: ") + e.what());
        return 1;
    }
    Platform::Log::Info("zorblit stopped after " + std::to_string(frame) + " frames");
    Platform::Engine::Get().Reset();
    Platform::Log::CloseFile();
    return 0;
}
