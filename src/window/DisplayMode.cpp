/*
 * Passes the desktop mode query straight to the Win32 implementation.
 */
#include <qova/window/DisplayMode.hpp>

#include "window/win32/DisplayModeImpl.hpp"

namespace qv
{
DisplayMode DisplayMode::getDesktopMode()
{
    return priv::DisplayModeImpl::getDesktopMode();
}
} // namespace qv
