#pragma once

#include <windows.h>

namespace qv
{
namespace priv
{
// A WH_GETMESSAGE hook on a thread's message queue that hands the keys of a
// pane to the pane before the host's loop sees them, so that the host's
// TranslateAccelerator (or IsDialogMessage) cannot take them: the hook
// translates and dispatches a key message for a registered pane itself and
// leaves the host's loop a WM_NULL in its place.
//
// The hook is installed for a thread by its first registered pane and
// removed with its last, so that no procedure of the library stays installed
// once its windows are gone (a DLL unloaded afterwards leaves nothing behind).
class KeyHook
{
public:
    // Registers a pane, hooking its thread's queue; false, after writing why,
    // when Windows refused the hook.
    static bool attach(HWND pane);
    // Unregisters the pane; the thread's hook goes with its last pane.
    static void detach(HWND pane);

private:
    static LRESULT CALLBACK getMessageProc(int code, WPARAM wParam, LPARAM lParam);
    static bool isRegistered(HWND window);
};
} // namespace priv
} // namespace qv
