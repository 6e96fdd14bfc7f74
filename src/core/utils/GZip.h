#pragma once

// gzip streams live in the platform layer, which reads compressed files of its own too.
#include "platform/GZip.h"

namespace Core::Utils
{

using Platform::GZip;

} // namespace Core::Utils
