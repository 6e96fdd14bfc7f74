#pragma once

#include <cstdint>
#include <string>

namespace Quests
{

// What a completed quest pays: an amount of a resource (an item or a currency) by code.
class Reward
{
public:
    Reward(int32_t amount, std::string resourceCode, std::string resourceObjectType)
        : m_ammount(amount), m_resourceCode(std::move(resourceCode)), m_resourceObjectType(std::move(resourceObjectType))
    {
    }

    int32_t Ammount() const { return m_ammount; }
    const std::string& ResourceCode() const { return m_resourceCode; }
    // For example "inventory_item".
    const std::string& ResourceObjectType() const { return m_resourceObjectType; }

private:
    int32_t m_ammount;
    std::string m_resourceCode;
    std::string m_resourceObjectType;
};

} // namespace Quests
