#pragma once

#include <cmath>

namespace qv
{
namespace priv
{
// The remainder of angle by 360, moved into [0, 360]. The float sum of a tiny
// negative remainder and 360 rounds to 360 itself, hence the closed range.
inline float wrapDegrees(float angle)
{
    const float remainder = static_cast<float>(std::fmod(static_cast<double>(angle), 360.0));
    return remainder < 0.f ? remainder + 360.f : remainder;
}
} // namespace priv
} // namespace qv
