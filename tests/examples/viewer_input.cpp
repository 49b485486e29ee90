// Sends another program's pane the input a user would, as posted messages:
//   viewer-input <pane> wheel <x> <y> <notches>
//   viewer-input <pane> drag <left|right> <x1> <y1> <x2> <y2>
//   viewer-input <pane> key <letter>
// Positions are in the pane's client pixels.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Each coordinate keeps its low 16 bits, x in the low word and y in the high, so a negative one
// survives only if the receiver reads the words as signed.
LPARAM at(int x, int y)
{
    return MAKELPARAM(x, y);
}

bool wheel(HWND pane, int x, int y, int notches)
{
    POINT screen = {x, y};
    // WM_MOUSEWHEEL carries screen coordinates, unlike the move and button messages in drag, which
    // carry client ones.
    ClientToScreen(pane, &screen);
    // The signed distance sits in the high word: -2 notches become -240.
    return PostMessageA(pane, WM_MOUSEWHEEL, MAKEWPARAM(0, notches * WHEEL_DELTA), at(screen.x, screen.y));
}

bool drag(HWND pane, bool left, int x1, int y1, int x2, int y2)
{
    const UINT down = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
    const UINT up = left ? WM_LBUTTONUP : WM_RBUTTONUP;
    const WPARAM held = left ? MK_LBUTTON : MK_RBUTTON;
    // The pointer first arrives with no button held, so the press happens where the pane last saw
    // it.
    bool sent = PostMessageA(pane, WM_MOUSEMOVE, 0, at(x1, y1)) && PostMessageA(pane, down, held, at(x1, y1));
    const int steps = 10;
    // Multiplying before dividing makes the last step land exactly on the end: from 0 to 25 the
    // moves go 2, 5, 7 and so on to 25.
    for (int i = 1; i <= steps && sent; ++i)
        sent = PostMessageA(pane, WM_MOUSEMOVE, held, at(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps));
    return sent && PostMessageA(pane, up, 0, at(x2, y2));
}

bool key(HWND pane, char letter)
{
    // Virtual-key codes equal the ASCII codes of capital letters and digits: K is 0x4B.
    const UINT code = static_cast<UINT>(letter);
    // The scan code belongs in bits 16 to 23; the 1 added below is the repeat count.
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(code, MAPVK_VK_TO_VSC)) << 16;
    // Bits 30 and 31 mark the release: the key was down and is now going up.
    return PostMessageA(pane, WM_KEYDOWN, code, scan | 1) &&
           PostMessageA(pane, WM_KEYUP, code, scan | 1 | (LPARAM(3) << 30));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: viewer-input <pane> wheel|drag|key ...\n");
        return 2;
    }
    const HWND pane = reinterpret_cast<HWND>(std::strtoull(argv[1], nullptr, 16));
    if (!IsWindow(pane))
    {
        std::fprintf(stderr, "no window %s\n", argv[1]);
        return 1;
    }
    bool sent = false;
    // The argument count must match exactly; otherwise nothing is posted and sent stays false.
    if (std::strcmp(argv[2], "wheel") == 0 && argc == 6)
        sent = wheel(pane, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    else if (std::strcmp(argv[2], "drag") == 0 && argc == 8)
        sent = drag(pane, std::strcmp(argv[3], "left") == 0, std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                    std::atoi(argv[7]));
    else if (std::strcmp(argv[2], "key") == 0 && argc == 4)
        sent = key(pane, argv[3][0]);
    if (!sent)
        std::fprintf(stderr, "could not send %s (error %lu)\n", argv[2], GetLastError());
    return sent ? 0 : 1;
}
