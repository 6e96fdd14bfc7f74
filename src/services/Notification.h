#pragma once

#include <string>

namespace Core::Notifications
{

// A new-item badge entry, and the filter of a view or a read marker: as a filter, an empty item
// matches every item of the location.
struct Notification
{
    static constexpr const char* LOCATION = "location";
    static constexpr const char* ITEM = "item";

    std::string location;
    std::string item;

    bool operator==(const Notification& other) const = default;
};

} // namespace Core::Notifications
