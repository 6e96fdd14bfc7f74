/*
 * Holds the parts of palette handling that don't depend on the palette class: reading the
 * colour-blind flag and the change interval, and turning hex text into colours. FromHex is the
 * main path: it looks in a small per-thread cache, parses on a miss, falls back to a random
 * colour, and darkens last. The random colours come from one generator that lives as long as the
 * program.
 */
#include "game/palette/PaletteManager.h"

#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "game/GameSettingsManager.h"

#include "platform/Random.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>

namespace Grovik::PaletteColours
{

namespace
{

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

Platform::Random& ColourRandom()
{
    static Platform::Random generator(static_cast<int32_t>(
        std::random_device{}() ^
        static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())));
    return generator;
}

glm::vec4 FromHsv(float hue, float saturation, float value)
{
    // Only the fraction of the hue counts, so 1.25 equals 0.25. With full saturation and value,
    // 0.25 gives h = 1.5, sector 1, f = 0.5 and q = 0.5, hence (0.5, 1, 0).
    float h = (hue - std::floor(hue)) * 6.0f;
    // Rounding can lift h to exactly 6 for a tiny negative hue; the remainder brings it back to
    // sector 0.
    int sector = static_cast<int>(h) % 6;
    float f = h - std::floor(h);
    float p = value * (1.0f - saturation);
    float q = value * (1.0f - saturation * f);
    float t = value * (1.0f - saturation * (1.0f - f));
    switch (sector)
    {
    case 0:
        return {value, t, p, 1.0f};
    case 1:
        return {q, value, p, 1.0f};
    case 2:
        return {p, value, t, 1.0f};
    case 3:
        return {p, q, value, 1.0f};
    case 4:
        return {t, p, value, 1.0f};
    default:
        return {value, p, q, 1.0f};
    }
}

} // namespace

bool IsColorBlindOn()
{
    return Core::Utils::SaveDataManager::GetBool(Core::Utils::BucketPalette::COLOR_BLIND_ON, false);
}

int ChangePaletteEveryXLevels()
{
    // Read only from a running settings manager: creating one here would take the place of the
    // game's own class.
    if (!GameSettingsManager::IsInitialised())
    {
        return 1;
    }
    GameSettingsManager* manager = GameSettingsManager::Instance();
    if (manager == nullptr)
    {
        return 1;
    }
    const std::shared_ptr<GrovikObjects::GameSettings>& settings = manager->PeekGameSettings();
    if (!settings || !settings->paletteGameSettings)
    {
        return 1;
    }
    return settings->paletteGameSettings->changePaletteEveryXLevels;
}

bool TryParseHtml(const std::string& text, glm::vec4& colour)
{
    if (text.empty() || text[0] != '#')
    {
        return false;
    }
    const size_t digits = text.size() - 1;
    if (digits != 3 && digits != 4 && digits != 6 && digits != 8)
    {
        return false;
    }
    int values[8] = {};
    for (size_t i = 0; i < digits; ++i)
    {
        values[i] = HexDigit(text[i + 1]);
        if (values[i] < 0)
        {
            return false;
        }
    }
    // Alpha stays 1 when the text has only three channels.
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const bool shortForm = digits <= 4;
    const size_t count = shortForm ? digits : digits / 2;
    for (size_t c = 0; c < count; ++c)
    {
        // A short digit stands for itself doubled: "#F80" gives 15 * 17 = 255, 8 * 17 = 136 and 0,
        // the same as "#FF8800".
        int byte = shortForm ? values[c] * 17 : values[2 * c] * 16 + values[2 * c + 1];
        channels[c] = static_cast<float>(byte) / 255.0f;
    }
    // Written only on success, so a rejected text leaves the caller's colour untouched.
    colour = glm::vec4(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

glm::vec4 RandomColour()
{
    Platform::Random& random = ColourRandom();
    float hue = random.Value();
    float saturation = random.Value();
    float value = random.Value();
    return FromHsv(hue, saturation, value);
}

glm::vec4 FromHex(const std::string& hex, bool makeDarker, float darkerOffset)
{
    // Every ring segment asks for one of the same few colours: the texts read last are kept
    // with their colour (readable ones only: unreadable text gives a new random colour each time).
    struct Parsed
    {
        std::string text;
        glm::vec4 colour{1.0f};
    };
    thread_local std::array<Parsed, 8> parsed;
    thread_local size_t nextSlot = 0;

    glm::vec4 colour;
    // Empty text must be caught before the search: unused slots hold empty text and would match it
    // with white.
    if (hex.empty())
    {
        colour = RandomColour();
    }
    else if (auto known = std::find_if(parsed.begin(), parsed.end(), [&](const Parsed& p) { return p.text == hex; });
             known != parsed.end())
    {
        colour = known->colour;
    }
    else
    {
        std::string text = hex[0] == '#' ? hex : "#" + hex;
        if (TryParseHtml(text, colour))
        {
            // The key is the text as passed and the colour is stored before darkening, so one slot
            // serves both shades. The ninth distinct text overwrites the oldest slot.
            parsed[nextSlot] = Parsed{hex, colour};
            nextSlot = (nextSlot + 1) % parsed.size();
        }
        else
        {
            colour = RandomColour();
        }
    }
    if (makeDarker)
    {
        const glm::vec4 black(0.0f, 0.0f, 0.0f, 1.0f);
        // With an offset of 0.85 a channel of 1.0 becomes 0.85, while an opaque alpha stays 1
        // because black's alpha is 1 too.
        colour = black + (colour - black) * darkerOffset;
    }
    return colour;
}

} // namespace Grovik::PaletteColours
