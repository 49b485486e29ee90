#pragma once

#include <qova/system/Time.hpp>

namespace qv
{
namespace priv
{
// Sleeps with the system timer at its finest resolution.
void sleepImpl(Time duration);
} // namespace priv
} // namespace qv
