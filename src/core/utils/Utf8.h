#pragma once

#include "platform/Utf8.h"

namespace Core::Utils
{

// UTF-8 decoding and encoding, shared with the platform layer.
using Utf8 = Platform::Utf8;

} // namespace Core::Utils
