#pragma once

#include <qova/window/DisplayMode.hpp>

namespace qv
{
namespace priv
{
class DisplayModeImpl
{
public:
    // The current mode of the primary display; 0 x 0 at 0 bits when the query fails.
    static DisplayMode getDesktopMode();
};
} // namespace priv
} // namespace qv
