// A hidden window that cannot be made, from a CreateWindowExA that fails
// without setting an error (as it can inside a DLL's load): the line names
// what failed instead of the system's text for success.

#include "ContextTestSupport.hpp"

#include "support/ErrCapture.hpp"
#include "support/ImportSpy.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace
{
std::atomic<bool> refuseHiddenWindows(false);
} // namespace

QOVA_IMPORT_SPY("user32.dll", HWND, CreateWindowExA,
                (DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                 HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter))
{
    const bool hidden = (style & (WS_POPUP | WS_DISABLED)) == (WS_POPUP | WS_DISABLED);
    if (refuseHiddenWindows && hidden && className && std::strcmp(className, "STATIC") == 0)
    {
        SetLastError(ERROR_SUCCESS);
        return nullptr;
    }
    return real(exStyle, className, title, style, x, y, width, height, parent, menu, instance, parameter);
}

namespace
{
TEST(HiddenWindowFailure, SaysWhatFailedWhenTheSystemGivesNoReason)
{
    qv::test::ErrCapture capture;
    refuseHiddenWindows = true;
    {
        qv::test::Resource resource;
    }
    refuseHiddenWindows = false;

    const std::string text = capture.text();
    EXPECT_EQ(text.rfind("Failed to create the hidden window: CreateWindowEx failed without giving a reason\n", 0), 0u)
        << text;
    EXPECT_EQ(text.find("Success"), std::string::npos) << text;
}
} // namespace
