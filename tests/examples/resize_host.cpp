// Resizes another program's top-level window from outside, as a window
// manager or a tiling tool would:
//   resize-host.exe <handle> [--sizemove] <width>x<height>...
// Each size is a client size; the window gets the outer size that holds it
// under its own styles, one SetWindowPos per size, a moment apart. With
// --sizemove the sizes are set while the window's thread runs Windows' modal
// size/move loop, started the way the system menu's "Size" starts it and
// ended with the Enter key.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const DWORD pauseMilliseconds = 300;

bool inSizeMoveLoop(DWORD thread)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(thread, &info) && (info.flags & GUI_INMOVESIZE);
}

// True once the window's thread is inside its size/move loop, within 10 s.
bool startSizeMoveLoop(HWND window)
{
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    PostMessageA(window, WM_SYSCOMMAND, SC_SIZE | WMSZ_BOTTOMRIGHT, 0);
    for (int i = 0; i < 1000 && !inSizeMoveLoop(thread); ++i)
        Sleep(10);
    return inSizeMoveLoop(thread);
}

bool endSizeMoveLoop(HWND window)
{
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    PostMessageA(window, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    for (int i = 0; i < 1000 && inSizeMoveLoop(thread); ++i)
        Sleep(10);
    return !inSizeMoveLoop(thread);
}

bool resize(HWND window, const char* text)
{
    int width = 0, height = 0;
    if (std::sscanf(text, "%dx%d", &width, &height) != 2)
    {
        std::fprintf(stderr, "not a size: %s\n", text);
        return false;
    }
    RECT outer = {0, 0, width, height};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
    if (!SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
    {
        std::fprintf(stderr, "SetWindowPos failed with error %lu\n", GetLastError());
        return false;
    }
    Sleep(pauseMilliseconds);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: resize-host <handle> [--sizemove] <width>x<height>...\n");
        return 2;
    }
    const HWND window = reinterpret_cast<HWND>(std::strtoull(argv[1], nullptr, 16));
    if (!IsWindow(window))
    {
        std::fprintf(stderr, "no window %s\n", argv[1]);
        return 1;
    }
    int first = 2;
    const bool sizeMove = std::strcmp(argv[2], "--sizemove") == 0;
    if (sizeMove)
    {
        ++first;
        if (!startSizeMoveLoop(window))
        {
            std::fprintf(stderr, "the window's thread did not enter its size/move loop\n");
            return 1;
        }
    }
    for (int i = first; i < argc; ++i)
        if (!resize(window, argv[i]))
            return 1;
    if (sizeMove && !endSizeMoveLoop(window))
    {
        std::fprintf(stderr, "the window's thread did not leave its size/move loop\n");
        return 1;
    }
    return 0;
}
