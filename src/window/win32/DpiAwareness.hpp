#pragma once

#include <windows.h>

namespace qv
{
namespace priv
{
// What an adoption does to the process's DPI awareness. The values are those
// of Window::DpiAwarenessPolicy.
enum class DpiAwarenessChoice
{
    Automatic,        // SystemAware when the library is part of the program, Leave inside a DLL
    Leave,            // no call at all
    SystemAware,      // SetProcessDpiAwareness(PROCESS_SYSTEM_DPI_AWARE), else SetProcessDPIAware
    PerMonitorAwareV2 // SetProcessDpiAwarenessContext, falling back to the older calls
};

// Process-wide; read by every adoption, so set it before the first one.
void setDpiAwarenessChoice(DpiAwarenessChoice choice);
DpiAwarenessChoice getDpiAwarenessChoice();

// Run by every adoption: the awareness call that the choice asks for, if any.
void applyDpiAwarenessChoice();

// Asks Windows to treat the process as system DPI-aware.
void setProcessDpiAware();

// True when the library's code lies in the program's own module (the .exe),
// false inside a DLL that a program loaded.
bool isLinkedIntoProgram();

// The window's DPI over 96: GetDpiForWindow where Windows has it, else the
// logical pixels per inch of the window's device context.
float dpiScaleOf(HWND window);
} // namespace priv
} // namespace qv
