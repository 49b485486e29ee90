#pragma once

#include <qova/system/NonCopyable.hpp>

#include <windows.h>

#include <thread>

namespace qv
{
namespace priv
{
// A hidden, disabled "STATIC" popup owned by a thread of its own that lives
// exactly as long as the window. Windows destroys a window with the thread
// that made it, and only that thread may destroy it: with a thread of its
// own, the window survives the thread that asked for it, and any thread may
// let it go.
class HiddenWindow : NonCopyable
{
public:
    HiddenWindow(unsigned int width, unsigned int height);

    // Destroys the window on its own thread and waits for that thread's end.
    ~HiddenWindow();

    // The window, or null when it could not be created.
    HWND getHandle() const { return m_window; }

private:
    void run(unsigned int width, unsigned int height);

    HWND m_window = nullptr;
    HANDLE m_ready = nullptr;
    HANDLE m_quit = nullptr;
    std::thread m_thread;
};
} // namespace priv
} // namespace qv
