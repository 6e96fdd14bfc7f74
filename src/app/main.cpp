#include "app/AdNetworkSetup.h"
#include "app/AppOptions.h"
#include "app/ConsentAutoAnswer.h"
#include "app/LevelRunner.h"
#include "app/FrameLoop.h"

#include "ads/CrossPromotionLocation.h"
#include "backend/Server.h"
#include "core/utils/WaitForThreadedTask.h"
#include "game/ZorblitBootstrap.h"
#include "ui/ZembraDebugMenu.h"

#include "platform/App.h"
#include "platform/Assets.h"
#include "platform/AudioOutput.h"
#include "platform/CredentialStore.h"
#include "platform/Engine.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Time.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

namespace
{

std::atomic<bool> g_stop{false};

void OnSignal(int)
{
    g_stop = true;
}

// --audio-trace: "audio <seconds>s <group> <clip> gain <gain>" for each clip that starts to
// sound, on the output's clock ("-" for a source routed to no group).
void PrintAudioStart(const Platform::AudioEvent& event)
{
    if (event.type != Platform::AudioEventType::Start && event.type != Platform::AudioEventType::OneShot)
    {
        return;
    }
    char gain[32];
    std::snprintf(gain, sizeof(gain), "%.3fs", event.time);
    std::string line = std::string("audio ") + gain + " " + (event.group.empty() ? "-" : event.group) + " " + event.clip;
    std::snprintf(gain, sizeof(gain), " gain %.2f", event.gain);
    std::cout << line << gain << "\n";
}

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

    if (!options->caFile.empty() && !Platform::HttpClient::Shared().SetExtraCaFile(options->caFile))
    {
        std::cerr << "zorblit: " << options->caFile << " holds no readable CA certificate\n";
        return 2;
    }
    if (!options->backendUrl.empty())
    {
        Grovik::Server::SetBaseAddressOverride(options->backendUrl);
        // A backend of one's own serves the promotions' still images too.
        std::string imageBase = options->backendUrl;
        if (imageBase.back() != '/')
        {
            imageBase += '/';
        }
        Grovik::CrossPromotionLocation::SetImageBaseUrl(imageBase);
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    Platform::Log::Info("zorblit " + Platform::App::Version() + " starting, data in " + dataDir.string());
    // The window (when there is one) opens before the scene, so the scene sees the screen's size.
    FrameLoop loop(*options);
    if (!loop.Start(error))
    {
        std::cerr << "zorblit: " << error << "\n";
        Platform::Log::Error(error);
        try
        {
            Platform::Preferences::CloseShared();
            Platform::CredentialStore::CloseShared();
        }
        catch (const std::exception& e)
        {
            Platform::Log::Error(std::string("Saving preferences failed: ") + e.what());
        }
        Platform::Log::CloseFile();
        return 2;
    }
    // Without a window and with nothing else asked for, the game shows what it does by playing
    // a few levels by itself.
    if (!loop.Windowed() && !options->headless && !options->autoplay && !options->frames && !options->seconds)
    {
        options->autoplay = true;
        options->levels = AppOptions::FALLBACK_AUTOPLAY_LEVELS;
        std::cout << "zorblit: no window can be opened here: playing " << *options->levels
                  << " levels by itself (see --help)" << std::endl;
    }
    if (options->audioTrace)
    {
        Platform::AudioOutput::AddListener(PrintAudioStart);
    }
    AdNetworkSetup::Install(options->adProfile);
#if ZORBLIT_DEBUG_MENU
    ZembraDebugMenu::SetKeepAlive(options->debugMenu);
#endif
    ZorblitBootstrap::CreateFirstScene();
    // The runner reports each level's end and, with --autoplay, plays through the screens.
    LevelRunner* runner = LevelRunner::Create(options->autoplay, options->levels, std::cout);
    if (options->autoplay)
    {
        // Playing by itself, it answers the consent question as a player who accepts.
        ConsentAutoAnswer::Create();
    }
    const long long frame = loop.Run(g_stop);
    const long long levelsPlayed = runner->LevelsPlayed();
    const long long levelsCompleted = runner->LevelsCompleted();
    const bool screenshotWritten = loop.WriteScreenshot(error);
    if (!screenshotWritten)
    {
        std::cerr << "zorblit: " << error << "\n";
        Platform::Log::Error("Screenshot failed: " + error);
    }

    // Leave as a player closing the app would: pause, then the quit hooks.
    Platform::App::Quit();
    // No worker thread outlives the app.
    WaitForThreadedTask::JoinAll();
    loop.Close();
    if (options->stats)
    {
        std::cout << loop.Stats().Summary() << "\n";
        Platform::Log::Info(loop.Stats().Summary());
    }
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
    if (options->autoplay)
    {
        std::cout << "autoplay: " << levelsCompleted << " of " << levelsPlayed << " levels completed\n";
    }
    Platform::Log::Info("zorblit stopped after " + std::to_string(frame) + " frames");
    Platform::Engine::Get().Reset();
    Platform::Log::CloseFile();
    return screenshotWritten ? 0 : 1;
}
