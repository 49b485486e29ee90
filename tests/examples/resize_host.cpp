// Resizes another program's top-level window from outside, as a window
// manager or a tiling tool would:
//   resize-host.exe <handle> <width>x<height>...
// Each size is a client size; the window gets the outer size that holds it
// under its own styles, one SetWindowPos per size, a moment apart.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: resize-host <handle> <width>x<height>...\n");
        return 2;
    }
    const HWND window = reinterpret_cast<HWND>(std::strtoull(argv[1], nullptr, 16));
    if (!IsWindow(window))
    {
        std::fprintf(stderr, "no window %s\n", argv[1]);
        return 1;
    }
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const DWORD extendedStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
    for (int i = 2; i < argc; ++i)
    {
        int width = 0, height = 0;
        if (std::sscanf(argv[i], "%dx%d", &width, &height) != 2)
        {
            std::fprintf(stderr, "not a size: %s\n", argv[i]);
            return 2;
        }
        RECT outer = {0, 0, width, height};
        AdjustWindowRectEx(&outer, style, FALSE, extendedStyle);
        if (!SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
        {
            std::fprintf(stderr, "SetWindowPos failed with error %lu\n", GetLastError());
            return 1;
        }
        Sleep(100);
    }
    return 0;
}
