#pragma once

#include "game/BallTemplates.h"
#include "services/PopUpGDPR.h"
#include "platform/Engine.h"
#include "game/ContentDocuments.h"
#include "game/RingTemplates.h"
#include "game/ZorblitSaveManager.h"
#include "game/ZorblitServerObjects.h"

#include "backend/Server.h"
#include "backend/ServerCache.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/Date.h"
#include "meta/ThemeTemplates.h"

#include "platform/App.h"
#include "platform/Assets.h"
#include "platform/CredentialStore.h"
#include "platform/Preferences.h"
#include "platform/Templates.h"
#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// A fresh data folder, store and backend cache per test, no network, a clock set by hand, the
// game's document types, the packaged ring and ball templates and the ball skins' descriptors.
// Level content reaches the game through the object cache, as on a first start.
class LevelContentFixture : public KernelFixture
{
public:
    // A first start asks the consent question over the start screen: a test of the game's flow
    // answers it (a refusal) as soon as the first scene is made.
    static void RefuseConsentQuestion()
    {
        if (auto* consent = Platform::Engine::Get().FindComponentOfType<Core::GDPR::PopUpGDPR>())
        {
            consent->OnAgreePressed(false);
        }
    }

    static constexpr int64_t START_TIME = 1'800'000'000'000;
    // The epoch milliseconds the clock shows.
    static inline int64_t s_now = START_TIME;

protected:
    explicit LevelContentFixture(std::string folderName) : m_folderName(std::move(folderName)) {}

    void SetUp() override
    {
        KernelFixture::SetUp();
        s_now = START_TIME;
        m_dir = std::make_unique<TempDir>(m_folderName);
        Platform::App::SetDataPath(m_dir->Path());
        Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
        Platform::Preferences::OpenShared(m_dir->Path());
        Platform::CredentialStore::OpenShared(m_dir->Path());
        Core::Utils::Date::SetClockForTesting([] { return s_now; });
        ZorblitServerObjects::RegisterFrameworkContentTypes();
        ZorblitServerObjects::RegisterGameTypes();
        RegisterRingTemplates();
        RegisterBallTemplates();
        RegisterThemeTemplates();
        CreateThemeManager();
    }

    // The ball skins' descriptors, as the start-up list's theme-manager step creates them (again
    // after an engine reset): after the game's save store, whose class the manager's first read
    // would otherwise decide. The manager checks the skins' pictures against the build's
    // packaged assets, as in the game, whatever assets folder the test itself uses.
    static void CreateThemeManager()
    {
        ZorblitSaveManager::Instance();
        const std::filesystem::path previous = Platform::Assets::Root();
        Platform::Assets::SetRoot(std::filesystem::path(ZORBLIT_BINARY_DIR) / "assets");
        Platform::Templates::Instantiate(InventoryItemThemeManager::PREFAB_NAME);
        Platform::Assets::SetRoot(previous);
    }

    void TearDown() override
    {
        KernelFixture::TearDown();
        Core::Utils::Date::ResetClockForTesting();
        Platform::Preferences::CloseShared();
        Platform::CredentialStore::CloseShared();
        m_dir.reset();
    }

    template <class T = Grovik::ServerObjectDocument>
    static std::shared_ptr<T> Make(const JsonValue& source)
    {
        auto built = std::dynamic_pointer_cast<T>(Grovik::ServerObjectFactory::CreateInstanceFor(source["object_type"]));
        EXPECT_NE(built, nullptr) << source["object_type"].AsString();
        if (built != nullptr)
        {
            built->ParseResponse(source, true);
        }
        return built;
    }

    static void Cache(const JsonValue& source)
    {
        auto document = Make<Grovik::ServerObjectDocument>(source);
        ASSERT_NE(document, nullptr);
        Grovik::Server::Instance()->GetServerCache().SetObject(document->objectID.value_or(""), document);
    }

    // Puts the packaged levels, chunks and level order into the object cache.
    static void CachePackagedContent()
    {
        for (const char* file : {"levels.json", "level_chunks.json", "level_order.json"})
        {
            for (const JsonValue& source : ReadContentDocuments(file))
            {
                Cache(source);
            }
        }
    }

    // Every packaged document in the object cache, as a first start finds them: the level
    // content, the palettes and the settings document.
    static void CacheAllPackagedContent()
    {
        CachePackagedContent();
        for (const char* file : {"palettes.json", "palette_order.json", "settings.json"})
        {
            for (const JsonValue& source : ReadContentDocuments(file))
            {
                Cache(source);
            }
        }
    }

    std::unique_ptr<TempDir> m_dir;

private:
    std::string m_folderName;
};
