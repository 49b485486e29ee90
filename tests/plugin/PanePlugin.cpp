// A plugin with QOVA linked in that adopts the pane its host hands it: it
// tells how often the copy of QOVA inside it called the process-wide DPI
// awareness setters, or takes the pane's keys before the host's loop.

#include <qova/window/Window.hpp>

#include "DpiSetterSpy.hpp"

#include <windows.h>

#include <atomic>

// The hooks that the plugin's copy of QOVA has installed and not removed:
// the import pointers of this DLL lead its calls through the counters.
namespace
{
std::atomic<int> hooksInstalled{0};

using SetHookFunction = HHOOK(WINAPI*)(int, HOOKPROC, HINSTANCE, DWORD);
using UnhookFunction = BOOL(WINAPI*)(HHOOK);

template <typename Function>
Function user32Export(const char* name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

HHOOK WINAPI countSetHook(int kind, HOOKPROC procedure, HINSTANCE module, DWORD thread)
{
    const HHOOK hook = user32Export<SetHookFunction>("SetWindowsHookExW")(kind, procedure, module, thread);
    if (hook)
        ++hooksInstalled;
    return hook;
}

BOOL WINAPI countUnhook(HHOOK hook)
{
    const BOOL removed = user32Export<UnhookFunction>("UnhookWindowsHookEx")(hook);
    if (removed)
        --hooksInstalled;
    return removed;
}
} // namespace

extern "C" {
SetHookFunction __imp_SetWindowsHookExW = &countSetHook;
UnhookFunction __imp_UnhookWindowsHookEx = &countUnhook;
}

// Adopts pane under the policy (a Window::DpiAwarenessPolicy value), lets it
// go, and returns the setter calls that the adoption made.
extern "C" __declspec(dllexport) int adoptAndCountDpiCalls(HWND pane, int policy)
{
    qv::test::clearDpiSetterCalls();
    qv::Window::setDpiAwarenessPolicy(static_cast<qv::Window::DpiAwarenessPolicy>(policy));
    {
        qv::Window window;
        window.create(pane);
    }
    const qv::test::DpiSetterCalls calls = qv::test::dpiSetterCalls();
    return calls.setProcessDpiAwareness + calls.setProcessDpiAware + calls.setProcessDpiAwarenessContext;
}

// Adopts pane with its keys taken before the host's loop, hands the keys
// posted to it on (one KeyPressed each is counted), and lets it go; the
// host then unloads the plugin.
extern "C" __declspec(dllexport) int adoptWithKeysBeforeHost(HWND pane, UINT virtualKey)
{
    qv::Window window;
    window.setKeysBeforeHost(true);
    window.create(pane);
    PostMessageW(pane, WM_KEYDOWN, virtualKey, 1);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    int pressed = 0;
    qv::Event event;
    while (window.pollEvent(event))
        pressed += event.type == qv::Event::KeyPressed ? 1 : 0;
    return pressed;
}

extern "C" __declspec(dllexport) int hooksLeftInstalled()
{
    return hooksInstalled.load();
}
