#include "TestWindows.hpp"

#include <algorithm>

namespace qv
{
namespace test
{
namespace
{
const wchar_t* const testClassName = L"QOVA_TestWindow";
std::vector<RecordedMessage> recordedMessages;

LRESULT CALLBACK recordMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    recordedMessages.push_back({window, message, wParam, lParam});
    if (message == WM_APP)
        return TestWindows::RecordingResult;
    // The cursor is the library's business in these tests: DefWindowProcW
    // would set the parent's or a frame cursor after the library set its own.
    if (message == WM_SETCURSOR)
        return TRUE;
    // Closing and the keyboard menu stay out of the tests: WM_CLOSE would
    // destroy the window, and a sent Alt release would open the menu loop.
    if (message == WM_CLOSE || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR)
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerTestClass()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &recordMessage;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    // No class cursor: DefWindowProcW would otherwise set it on every
    // WM_SETCURSOR after the library set its own.
    windowClass.hCursor = nullptr;
    windowClass.lpszClassName = testClassName;
    RegisterClassW(&windowClass);
}
} // namespace

TestWindows::TestWindows()
{
    registerTestClass();
    recordedMessages.clear();
}

TestWindows::~TestWindows()
{
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
    {
        if (IsWindow(*it))
            DestroyWindow(*it);
    }
    pumpMessages();
    UnregisterClassW(testClassName, GetModuleHandleW(nullptr));
    recordedMessages.clear();
}

HWND TestWindows::createTopLevel(int width, int height, DWORD style, int x, int y)
{
    const HWND window = CreateWindowExW(0, testClassName, L"QOVA test", style | WS_VISIBLE, x, y, width, height,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    m_windows.push_back(window);
    pumpMessages();
    return window;
}

HWND TestWindows::createChild(HWND parent, int x, int y, int width, int height, DWORD style)
{
    const HWND window = CreateWindowExW(0, testClassName, L"", WS_CHILD | style, x, y, width, height, parent, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    m_windows.push_back(window);
    pumpMessages();
    return window;
}

std::vector<RecordedMessage> TestWindows::messagesFor(HWND window, UINT message) const
{
    std::vector<RecordedMessage> found;
    std::copy_if(recordedMessages.begin(), recordedMessages.end(), std::back_inserter(found),
                 [&](const RecordedMessage& m) { return m.window == window && m.message == message; });
    return found;
}

const std::vector<RecordedMessage>& TestWindows::recorded() const
{
    return recordedMessages;
}

void TestWindows::clearRecorded()
{
    recordedMessages.clear();
}

void TestWindows::pumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

WNDPROC TestWindows::recordingProcedure()
{
    return &recordMessage;
}
} // namespace test
} // namespace qv
