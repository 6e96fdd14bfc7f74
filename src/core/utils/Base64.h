#pragma once

// Base64 lives in the platform layer, which decodes files of its own with it too.
#include "platform/Base64.h"

namespace Core::Utils
{

using Platform::Base64;

} // namespace Core::Utils
