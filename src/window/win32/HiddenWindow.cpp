#include "window/win32/HiddenWindow.hpp"

#include "window/win32/WglContext.hpp"

#include <qova/system/Err.hpp>

namespace
{
void writeLastError(const char* prefix)
{
    const DWORD errorCode = GetLastError();
    qv::err() << prefix << qv::priv::WglContext::getErrorString(errorCode).toAnsiString() << std::endl;
}

// Dispatches what arrives for the thread's window (broadcasts wait for an
// answer) until quit is signalled.
void serveUntil(HANDLE quit)
{
    for (;;)
    {
        const DWORD woken = MsgWaitForMultipleObjects(1, &quit, FALSE, INFINITE, QS_ALLINPUT);
        if (woken != WAIT_OBJECT_0 + 1)
            return;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}
} // namespace

namespace qv
{
namespace priv
{
HiddenWindow::HiddenWindow(unsigned int width, unsigned int height)
{
    m_ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_quit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!m_ready || !m_quit)
    {
        writeLastError("Failed to create the hidden window: ");
        return;
    }
    m_thread = std::thread(&HiddenWindow::run, this, width, height);
    WaitForSingleObject(m_ready, INFINITE);
}

HiddenWindow::~HiddenWindow()
{
    if (m_thread.joinable())
    {
        SetEvent(m_quit);
        m_thread.join();
    }
    if (m_ready)
        CloseHandle(m_ready);
    if (m_quit)
        CloseHandle(m_quit);
}

void HiddenWindow::run(unsigned int width, unsigned int height)
{
    const HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_DISABLED, 0, 0, static_cast<int>(width),
                                        static_cast<int>(height), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window)
        ShowWindow(window, SW_HIDE);
    else
        writeLastError("Failed to create the hidden window: ");
    m_window = window;
    SetEvent(m_ready);
    if (!window)
        return;

    serveUntil(m_quit);
    if (!DestroyWindow(window))
        writeLastError("Failed to destroy the hidden window: ");
}
} // namespace priv
} // namespace qv
