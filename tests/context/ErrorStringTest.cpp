#include "window/win32/WglContext.hpp"

#include <gtest/gtest.h>

namespace
{
using qv::priv::WglContext;

TEST(ErrorString, IsTheSystemsTextForTheCode)
{
    EXPECT_EQ(WglContext::getErrorString(ERROR_FILE_NOT_FOUND).toAnsiString(), "File not found.\r\n");
    EXPECT_EQ(WglContext::getErrorString(ERROR_INVALID_HANDLE).toAnsiString(), "Invalid handle.\r\n");
}

TEST(ErrorString, IsEmptyForACodeTheSystemHasNoTextFor)
{
    EXPECT_TRUE(WglContext::getErrorString(0x2FFFFFFF).isEmpty());
}
} // namespace
