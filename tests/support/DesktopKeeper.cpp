// Keeps the Wine session's desktop open while the tests run.
//
// The first program of a session that needs the desktop makes Wine start the
// desktop's process, and that process inherits the program's error stream;
// once no program uses the desktop for a second, it closes, and the next
// program to need it starts a new one. A test's error stream is ctest's
// pipe, and ctest waits until every holder of that pipe has closed it: the
// test "hangs" long after its process ended. Started before the tests with
// its output discarded, this program is the desktop's first user and stays
// one, so the desktop's process never holds a test's pipe.
//
// Prints "ready" once the desktop exists, then waits for messages until it
// is ended.

#include <windows.h>

#include <cstdio>

int main()
{
    if (!GetDesktopWindow())
        return 1;
    // A message-only window: a user of the desktop that nobody sees and
    // that no broadcast waits for.
    HWND window =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window)
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}
