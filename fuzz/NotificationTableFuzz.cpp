// The new-item badges ("local_notifications") come back from the save store, which anything may
// have changed: reading them must never crash, and whatever reads writes back to a text that
// reads the same.
#include "services/NotificationRefresher.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Core::Notifications::NotificationRefresher;
    const std::string text(reinterpret_cast<const char*>(data), size);
    NotificationRefresher::Store store;
    std::string problem;
    NotificationRefresher::DecodeTable(text, store, problem);
    // Whatever was read (nothing, for an unreadable text) writes back to a clean table.
    NotificationRefresher::Store reread;
    std::string again;
    if (!NotificationRefresher::DecodeTable(NotificationRefresher::EncodeTable(store), reread, again) || !again.empty() ||
        reread != store)
    {
        __builtin_trap();
    }
    return 0;
}
