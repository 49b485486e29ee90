/*
 * Turns a Win32 error code into the system's message. FormatMessageA returns length 0 when it
 * fails, which gives an empty string; otherwise the trailing line break and spaces are cut off.
 */
#include "support/SystemText.hpp"

#include <windows.h>

namespace qv
{
namespace test
{
std::string systemErrorText(unsigned long code)
{
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    std::string result(text, length);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
        result.pop_back();
    return result;
}
} // namespace test
} // namespace qv
