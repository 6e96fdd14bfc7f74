// The equipped items ("theme_save_data") and the used skins ("USED_THEMES") come back from the
// save store, which anything may have changed: reading them must never crash, and whatever
// reads writes back to a text that reads the same.
#include "meta/InventoryItemThemeManager.h"
#include "meta/ZorblitThemeUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string problem;

    InventoryItemThemeManager::ThemeSaveData themes;
    if (InventoryItemThemeManager::DecodeSaveData(text, themes, problem))
    {
        const std::string written = InventoryItemThemeManager::EncodeSaveData(themes);
        InventoryItemThemeManager::ThemeSaveData reread;
        std::string again;
        if (!InventoryItemThemeManager::DecodeSaveData(written, reread, again) || !again.empty() ||
            reread.m_currentTheme.value_or(std::vector<InventoryItemThemeManager::ThemeObject>{}) !=
                themes.m_currentTheme.value_or(std::vector<InventoryItemThemeManager::ThemeObject>{}))
        {
            __builtin_trap();
        }
    }

    ZorblitThemeUtils::UsedThemes used;
    if (ZorblitThemeUtils::DecodeUsedThemes(text, used, problem))
    {
        ZorblitThemeUtils::UsedThemes reread;
        std::string again;
        if (!ZorblitThemeUtils::DecodeUsedThemes(ZorblitThemeUtils::EncodeUsedThemes(used), reread, again) ||
            !again.empty() || reread.m_usedThemesList != used.m_usedThemesList)
        {
            __builtin_trap();
        }
    }
    return 0;
}
