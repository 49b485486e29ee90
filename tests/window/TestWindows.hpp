#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qv
{
namespace test
{
// A message as the application's own procedure received it.
struct RecordedMessage
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Real native windows whose class procedure records every message: the
// application side of an adoption. The procedure answers RecordingResult to
// WM_APP, keeps WM_CLOSE and the system keys away from DefWindowProcW, and
// hands everything else to it. (Not a HostWindow: the tests adopt these
// windows themselves and read what their own procedure received.)
class TestWindows
{
public:
    static constexpr LRESULT RecordingResult = 0x5A5A;

    TestWindows();
    ~TestWindows();

    TestWindows(const TestWindows&) = delete;
    TestWindows& operator=(const TestWindows&) = delete;

    // A visible top-level window with its top-left corner at (x, y).
    HWND createTopLevel(int width, int height, DWORD style = WS_OVERLAPPEDWINDOW, int x = 100, int y = 100);

    // A visible child of parent at (x, y) in the parent's client area.
    HWND createChild(HWND parent, int x, int y, int width, int height, DWORD style = WS_VISIBLE);

    std::vector<RecordedMessage> messagesFor(HWND window, UINT message) const;
    const std::vector<RecordedMessage>& recorded() const;
    void clearRecorded();

    // Dispatches everything that is pending for the calling thread.
    static void pumpMessages();

    static WNDPROC recordingProcedure();

private:
    std::vector<HWND> m_windows;
};
} // namespace test
} // namespace qv
