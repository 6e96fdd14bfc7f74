#pragma once

#include <string>

namespace Core::Audio
{

// A packaged sound: its asset name and its length in seconds.
struct AudioClip
{
    std::string name;
    float length = 0.0f;
};

} // namespace Core::Audio
