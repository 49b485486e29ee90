/*
 * Builds real Win32 windows for tests: a host, child panes inside it and popups beside it. All of
 * them belong to the thread that made them, so a HostWindow must be created, pumped and destroyed
 * on one thread.
 */
#include "support/HostWindow.hpp"

#include <windows.h>

namespace qv
{
namespace test
{
HostWindow::HostWindow(int width, int height)
{
    m_window = CreateWindowExA(0, "STATIC", "QOVA test host", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    pump();
}

HostWindow::~HostWindow()
{
    // Popups have no parent, so destroying the host would leave them behind; its children go with
    // it. A test may already have destroyed a popup, hence IsWindow.
    for (WindowHandle popup : m_popups)
        if (IsWindow(popup))
            DestroyWindow(popup);
    if (m_window)
        DestroyWindow(m_window);
    pump();
}

WindowHandle HostWindow::addPane(int x, int y, int width, int height, Api api, Kind kind)
{
    const DWORD style = (kind == Popup ? WS_POPUP : WS_CHILD | WS_CLIPSIBLINGS) | WS_VISIBLE;
    const HWND parent = kind == Popup ? nullptr : m_window;
    const HWND pane = api == Ansi ? CreateWindowExA(0, "STATIC", "", style, x, y, width, height, parent, nullptr,
                                                    GetModuleHandleA(nullptr), nullptr)
                                  : CreateWindowExW(0, L"STATIC", L"", style, x, y, width, height, parent, nullptr,
                                                    GetModuleHandleW(nullptr), nullptr);
    if (kind == Popup)
        m_popups.push_back(pane);
    pump();
    return pane;
}

void HostWindow::pump()
{
    MSG message;
    // The null window takes messages for every window of this thread; the loop ends once the queue
    // is empty, without waiting.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
} // namespace test
} // namespace qv
