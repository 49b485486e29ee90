#include "window/win32/DisplayModeImpl.hpp"

#include <windows.h>

namespace qv
{
namespace priv
{
DisplayMode DisplayModeImpl::getDesktopMode()
{
    // NOTE: the result is not examined; a failed query leaves the zero-filled
    // structure, which reads as an empty mode.
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    mode.dmDriverExtra = 0;
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return DisplayMode(mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel);
}
} // namespace priv
} // namespace qv
