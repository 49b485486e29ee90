#pragma once

#include <qova/Config.hpp>
#include <qova/system/Time.hpp>

namespace qv
{
/// Blocks the calling thread for at least the given duration, to the millisecond;
/// a negative duration returns at once.
QOVA_SYSTEM_API void sleep(Time duration);
} // namespace qv
