#pragma once

namespace Utils
{

// The application version text of this build.
class EmbededVersion
{
public:
    static constexpr const char* Version = "1.1.5.992";
};

} // namespace Utils
