#pragma once

// Counts the calls of the process-wide DPI awareness setters that the module
// this file is linked into makes. The library finds the setters with
// GetProcAddress, so the spy is GetProcAddress itself: it hands out counting
// wrappers for SetProcessDpiAwareness, SetProcessDPIAware and
// SetProcessDpiAwarenessContext, and the real export for every other name.
// Link DpiSetterSpy.cpp into the executable or DLL whose calls are counted.

namespace qv
{
namespace test
{
struct DpiSetterCalls
{
    int setProcessDpiAwareness;        // Shcore's
    int lastAwareness;                 // its last argument
    int setProcessDpiAware;            // user32's oldest
    int setProcessDpiAwarenessContext; // user32's newest
    long long lastContext;             // its last argument
};

DpiSetterCalls dpiSetterCalls();
void clearDpiSetterCalls();
} // namespace test
} // namespace qv
