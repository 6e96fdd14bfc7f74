#pragma once

#include "backend/GrovikEvents.h"
#include "backend/ResponseObjectHandler.h"
#include "core/MonoSingleton.h"
#include "core/events/HubEvent.h"
#include "game/palette/PaletteBase.h"
#include "game/palette/PaletteOrder.h"
#include "game/palette/PaletteServer.h"

#include <glm/vec4.hpp>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Grovik
{

namespace PaletteColours
{

// "COLOR_BLIND_ON" of the save store.
bool IsColorBlindOn();
// The palette settings' "changePaletteEveryXLevels" of the held settings document (1 without one).
int ChangePaletteEveryXLevels();
// The colour of a hex text ("#" optional; 3, 4, 6 or 8 hex digits); empty or unreadable text gives
// a random opaque colour. makeDarker blends the colour towards opaque black by darkerOffset.
glm::vec4 FromHex(const std::string& hex, bool makeDarker, float darkerOffset);
// Parses "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA"; false for anything else.
bool TryParseHtml(const std::string& text, glm::vec4& colour);
// A random opaque colour of random hue, saturation and value, from a generator of its own (the
// shared generator is seeded per level and must not be disturbed).
glm::vec4 RandomColour();

} // namespace PaletteColours

// Keeps the palettes of the backend in play order and picks the one for a level: the palette
// changes every X levels (the palette settings) and the list cycles; a player who switched the
// colour-blind flag on always gets the palette with client id "ColorBlind". The palettes are
// fetched when the manager is set up and again for a new player. T is the game's palette class.
template <class T>
class PaletteManager : public Core::MonoSingleton<PaletteManager<T>>, public PaletteServer::IDelegate
{
    static_assert(std::is_base_of_v<GrovikObjects::PaletteBase, T>, "palettes derive from PaletteBase");

public:
    static constexpr float DARKER_OFFSET = 0.85f;
    static constexpr const char* COLOR_BLIND_CLIENT_ID = GrovikObjects::PaletteBase::COLOR_BLIND_CLIENT_ID;

    // Empties the list and asks the backend and the cache for the palettes.
    void FetchPalettes()
    {
        m_palettes = {};
        m_paletteServer = std::make_unique<PaletteServer>(this);
        m_paletteRequestKey = m_paletteServer->template GetPalettes<T>();
    }

    // The palettes of the handle in the order of its palette order; nothing without an order.
    void GetPaletteSuccess(const std::shared_ptr<ResponseObjectHandler>& objHandler) override
    {
        if (!objHandler)
        {
            return;
        }
        const int hitCount = objHandler->GetNumHits();
        std::shared_ptr<GrovikObjects::PaletteOrder> order = objHandler->template GetHelperObject<GrovikObjects::PaletteOrder>();
        m_palettes = {};
        if (!order || !order->orderedPaletteIDs)
        {
            return;
        }
        const std::vector<ServerString>& ids = *order->orderedPaletteIDs;
        for (int i = 0; i < hitCount && i < static_cast<int>(ids.size()); ++i)
        {
            if (!ids[static_cast<size_t>(i)])
            {
                continue;
            }
            std::shared_ptr<T> palette = objHandler->template GetHit<T>(*ids[static_cast<size_t>(i)]);
            if (!palette)
            {
                continue;
            }
            m_palettes.push_back(palette);
            if (palette->clientID && *palette->clientID == COLOR_BLIND_CLIENT_ID)
            {
                m_colorBlindPalette = palette;
            }
        }
    }

    // A failed fetch leaves the list as it is.
    void GetPaletteFail(const JsonTable& error) override { (void)error; }

    // The palette for a level index, or null: null with no palettes loaded; the colour-blind
    // palette (null when there is none) while "COLOR_BLIND_ON" is set; otherwise the palette at
    // PaletteIndexFor(paletteIndex, count, X).
    std::shared_ptr<T> GetPalette(int paletteIndex) const
    {
        if (m_palettes.empty())
        {
            return nullptr;
        }
        if (PaletteColours::IsColorBlindOn())
        {
            return m_colorBlindPalette;
        }
        const int count = static_cast<int>(m_palettes.size());
        return m_palettes[static_cast<size_t>(
            PaletteIndexFor(paletteIndex, count, PaletteColours::ChangePaletteEveryXLevels()))];
    }

    // The list position for a level index: the index reduced below count, then divided by X
    // (below 1 counts as 1), clamped to [0, count - 1]. -1 when count is 0.
    static int PaletteIndexFor(int levelIndex, int count, int everyXLevels)
    {
        if (count <= 0)
        {
            return -1;
        }
        int index = levelIndex >= count ? levelIndex % count : levelIndex;
        index /= everyXLevels < 1 ? 1 : everyXLevels;
        return index < 0 ? 0 : (index > count - 1 ? count - 1 : index);
    }

    // The colour of a hex text, see PaletteColours::FromHex.
    static glm::vec4 GetColorFromHex(const std::string& hex, bool makeDarker)
    {
        return PaletteColours::FromHex(hex, makeDarker, DARKER_OFFSET);
    }

    bool HasPalettes() const { return !m_palettes.empty(); }
    const std::vector<std::shared_ptr<T>>& GetPalettes() const { return m_palettes; }
    const std::shared_ptr<T>& GetColorBlindPalette() const { return m_colorBlindPalette; }
    PaletteServer* GetPaletteServer() const { return m_paletteServer.get(); }
    // The queue key of the last fetch.
    const std::string& GetPaletteRequestKey() const { return m_paletteRequestKey; }

protected:
    void Init() override
    {
        m_newPlayerSubscription = Utils::GrovikEvents::NewPlayer.Subscribe(
            static_cast<const Platform::Component*>(this),
            [this](std::shared_ptr<GrovikObjects::Player> player)
            {
                (void)player;
                FetchPalettes();
            });
        FetchPalettes();
    }

    void OnDestroy() override
    {
        Utils::GrovikEvents::NewPlayer.Unsubscribe(m_newPlayerSubscription);
        m_newPlayerSubscription = Core::Events::NO_SUBSCRIPTION;
        Core::MonoSingleton<PaletteManager<T>>::OnDestroy();
    }

    std::unique_ptr<PaletteServer> m_paletteServer;
    std::vector<std::shared_ptr<T>> m_palettes;
    std::shared_ptr<T> m_colorBlindPalette;
    std::string m_paletteRequestKey;

private:
    Core::Events::SubscriptionId m_newPlayerSubscription = Core::Events::NO_SUBSCRIPTION;
};

} // namespace Grovik
