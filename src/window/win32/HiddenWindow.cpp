/*
 * Makes a popup that stays off screen and ends it on the thread that created it. A failed creation
 * leaves the handle null, and the destructor then does nothing.
 */
#include "window/win32/HiddenWindow.hpp"

#include "system/win32/Win32ErrorText.hpp"

namespace qv
{
namespace priv
{
HiddenWindow::HiddenWindow(unsigned int width, unsigned int height)
{
    m_window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_DISABLED, 0, 0, static_cast<int>(width),
                               static_cast<int>(height), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (m_window)
        ShowWindow(m_window, SW_HIDE);
    else
        writeLastWin32Error("Failed to create the hidden window: ", "CreateWindowEx failed without giving a reason");
}

HiddenWindow::~HiddenWindow()
{
    if (!m_window)
        return;
    if (GetWindowThreadProcessId(m_window, nullptr) != GetCurrentThreadId())
    {
        // NOTE: "STATIC" closes by destroying itself.
        PostMessageA(m_window, WM_CLOSE, 0, 0);
        // Nothing waits for the close, so the window can outlive this object until its own thread
        // dispatches the message.
        return;
    }
    if (!DestroyWindow(m_window))
        writeLastWin32Error("Failed to destroy the hidden window: ", "DestroyWindow failed without giving a reason");
}
} // namespace priv
} // namespace qv
