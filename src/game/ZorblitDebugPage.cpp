/*
 * Fills a debug page with a shield button, one text line and a level field. The button flips a
 * static flag and relabels itself, while the field's text passes through ParseLevelIndex to the
 * level manager.
 */
#include "game/ZorblitDebugPage.h"

#include "game/LevelManager.h"
#include "ui/ZembraDebugButton.h"

#include <charconv>
#include <limits>

void ZorblitDebugPage::AddFunctionButtonsToList()
{
    AddShieldButton();
}

void ZorblitDebugPage::AddShieldButton()
{
    m_shieldButton =
        CreateButton(ZembraDebugMenu::DebugButtonConfig(NO_SHIELD_LABEL, [this] { SetShield(); }, WHITE, TEXT_COLOUR));
}

void ZorblitDebugPage::AddTextStringsToList()
{
    m_debugText.push_back(Line("Zorblit Debug Page"));
}

void ZorblitDebugPage::AddInputFieldsToList()
{
    m_inputFields.emplace_back("Go To Level", Platform::InputField::ContentType::IntegerNumber, &ZorblitDebugPage::GoToLevel);
}

void ZorblitDebugPage::SetShield()
{
    m_shield = !m_shield;
    // The flag has already flipped here; an empty button reference skips just the label.
    if (ZembraDebugButton* button = m_shieldButton.Get())
    {
        button->SetButtonText(m_shield ? HAS_SHIELD_LABEL : NO_SHIELD_LABEL);
    }
}

int ZorblitDebugPage::ParseLevelIndex(const std::string& value)
{
    int index = 0;
    const char* end = value.data() + value.size();
    // from_chars accepts no leading space or plus sign, so "+5" yields 0, as does "12a", where
    // parsing stops before the end.
    const auto [stop, error] = std::from_chars(value.data(), end, index);
    // The last int is left out too: the level after it could not be counted.
    if (error != std::errc() || stop != end || index < 0 || index == std::numeric_limits<int>::max())
    {
        return 0;
    }
    return index;
}

void ZorblitDebugPage::GoToLevel(const std::string& value)
{
    // Without a level manager the entry is dropped.
    if (LevelManager* levels = LevelManager::Instance())
    {
        levels->SetLevelComplete(ParseLevelIndex(value));
    }
}
