#pragma once

// The native window handle, an HWND, declared without <windows.h>.
struct HWND__;

namespace qv
{
/// The native window handle, an HWND.
using WindowHandle = HWND__*;
} // namespace qv
