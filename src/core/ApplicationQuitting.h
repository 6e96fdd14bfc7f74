#pragma once

namespace Core
{

// The quitting flag of one singleton type.
class ApplicationQuitting
{
public:
    bool quitting = false;
};

} // namespace Core
