#include "window/win32/KeyHook.hpp"

#include "system/win32/Win32ErrorText.hpp"

#include <qova/system/Err.hpp>
#include <qova/system/Lock.hpp>
#include <qova/system/Mutex.hpp>

#include <algorithm>
#include <vector>

namespace qv
{
namespace priv
{
namespace
{
// The hook of one thread and the panes that asked for it.
struct ThreadHook
{
    DWORD thread;
    HHOOK hook;
    std::vector<HWND> panes;
};

// Process-wide, guarded by hooksMutex, a leaf lock: nothing else is locked
// while it is held, and no message is dispatched under it.
Mutex hooksMutex;
std::vector<ThreadHook> hooks;

std::vector<ThreadHook>::iterator hookOfThread(DWORD thread)
{
    return std::find_if(hooks.begin(), hooks.end(),
                        [thread](const ThreadHook& entry) { return entry.thread == thread; });
}

bool isKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

bool isCharacterMessage(UINT message)
{
    return message == WM_CHAR || message == WM_SYSCHAR || message == WM_DEADCHAR || message == WM_SYSDEADCHAR;
}
} // namespace

bool KeyHook::attach(HWND pane)
{
    const DWORD thread = GetWindowThreadProcessId(pane, nullptr);
    Lock lock(hooksMutex);
    auto entry = hookOfThread(thread);
    if (entry == hooks.end())
    {
        const HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &KeyHook::getMessageProc, nullptr, thread);
        if (!hook)
        {
            const DWORD code = GetLastError();
            err() << "Failed to hand the window the keys before its host: "
                  << describeWin32Failure(code, "SetWindowsHookEx failed without giving a reason",
                                          Win32TextLines::Joined)
                  << std::endl;
            return false;
        }
        hooks.push_back(ThreadHook{thread, hook, {}});
        entry = hooks.end() - 1;
    }
    if (std::find(entry->panes.begin(), entry->panes.end(), pane) == entry->panes.end())
        entry->panes.push_back(pane);
    return true;
}

void KeyHook::detach(HWND pane)
{
    Lock lock(hooksMutex);
    const auto entry = std::find_if(hooks.begin(), hooks.end(), [pane](const ThreadHook& hook) {
        return std::find(hook.panes.begin(), hook.panes.end(), pane) != hook.panes.end();
    });
    if (entry == hooks.end())
        return;
    entry->panes.erase(std::remove(entry->panes.begin(), entry->panes.end(), pane), entry->panes.end());
    if (!entry->panes.empty())
        return;
    UnhookWindowsHookEx(entry->hook);
    hooks.erase(entry);
}

bool KeyHook::isRegistered(HWND window)
{
    Lock lock(hooksMutex);
    const auto entry = hookOfThread(GetCurrentThreadId());
    return entry != hooks.end() && std::find(entry->panes.begin(), entry->panes.end(), window) != entry->panes.end();
}

// NOTE: the message is handled here, inside GetMessage or PeekMessage, and
// the caller gets WM_NULL, which every loop dispatches harmlessly. Messages
// that are only looked at (PM_NOREMOVE) are left alone.
LRESULT CALLBACK KeyHook::getMessageProc(int code, WPARAM wParam, LPARAM lParam)
{
    auto* const message = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message &&
        (isKeyMessage(message->message) || isCharacterMessage(message->message)) && isRegistered(message->hwnd))
    {
        if (isKeyMessage(message->message))
            TranslateMessage(message);
        DispatchMessageW(message);
        message->message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
} // namespace priv
} // namespace qv
