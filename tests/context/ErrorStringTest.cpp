#include "system/win32/Win32ErrorText.hpp"
#include "window/win32/JoystickImpl.hpp"
#include "window/win32/WglContext.hpp"

#include <gtest/gtest.h>

namespace
{
using qv::priv::describeWin32Failure;
using qv::priv::getWin32ErrorText;
using qv::priv::JoystickImpl;
using qv::priv::WglContext;
using qv::priv::Win32TextLines;

TEST(ErrorString, IsTheSystemsTextForTheCode)
{
    EXPECT_EQ(WglContext::getErrorString(ERROR_FILE_NOT_FOUND).toAnsiString(), "File not found.\r\n");
    EXPECT_EQ(WglContext::getErrorString(ERROR_INVALID_HANDLE).toAnsiString(), "Invalid handle.\r\n");
}

TEST(ErrorString, IsEmptyForACodeTheSystemHasNoTextFor)
{
    EXPECT_TRUE(WglContext::getErrorString(0x2FFFFFFF).isEmpty());
}

// The WGL lines take the text as given, the window and joystick lines joined
// on one line; a text with an insert (%1) has no argument for it.
TEST(Win32ErrorText, KeepsInsertsAndEachCallersLineBreaks)
{
    struct Case
    {
        DWORD code;
        Win32TextLines lines;
        const char* expected;
    };
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, Win32TextLines::AsGiven, "File not found.\r\n"},
        {ERROR_FILE_NOT_FOUND, Win32TextLines::Joined, "File not found. "},
        {ERROR_BAD_EXE_FORMAT, Win32TextLines::AsGiven, "Bad EXE format for %1.\r\n"},
        {ERROR_BAD_EXE_FORMAT, Win32TextLines::Joined, "Bad EXE format for %1. "},
        {0x2FFFFFFF, Win32TextLines::AsGiven, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getWin32ErrorText(c.code, c.lines).toAnsiString(), c.expected) << "code " << c.code;

    EXPECT_EQ(WglContext::getErrorString(ERROR_BAD_EXE_FORMAT).toAnsiString(), "Bad EXE format for %1.\r\n");
    EXPECT_EQ(JoystickImpl::getErrorString(ERROR_BAD_EXE_FORMAT), "Bad EXE format for %1. ");
    EXPECT_EQ(JoystickImpl::getErrorString(ERROR_FILE_NOT_FOUND), "File not found. ");
}

// A call that fails without setting an error leaves code 0, whose system
// text says the operation succeeded.
TEST(Win32ErrorText, AFailureWithoutACodeSaysWhatFailed)
{
    EXPECT_EQ(describeWin32Failure(0, "CreateWindowEx failed without giving a reason", Win32TextLines::AsGiven),
              "CreateWindowEx failed without giving a reason");
    EXPECT_EQ(describeWin32Failure(ERROR_ACCESS_DENIED, "unused", Win32TextLines::AsGiven),
              getWin32ErrorText(ERROR_ACCESS_DENIED, Win32TextLines::AsGiven).toAnsiString());
    EXPECT_EQ(describeWin32Failure(0x2FFFFFFF, "unused", Win32TextLines::Joined), "Unknown error.");
}
} // namespace
