#pragma once

#include <qova/system/UnicodeString.hpp>

#include <windows.h>

#include <string>

namespace qv
{
namespace priv
{
// How a system text keeps its line breaks: as the system gives it (usually
// ending in a carriage return and a line feed), or joined on one line.
enum class Win32TextLines
{
    AsGiven,
    Joined
};

// The system's text for a Win32 error code; empty when the system has none.
// Inserts such as %1 stay in the text as they are: there are no arguments
// for them.
UnicodeString getWin32ErrorText(DWORD code, Win32TextLines lines);

// Why a call failed, in narrow text of the default locale: the system's text
// for code; "Unknown error." when the system has none; and for code 0, which a
// call that fails without saying why leaves behind, whatFailed (never the
// system's text for success).
std::string describeWin32Failure(DWORD code, const char* whatFailed, Win32TextLines lines);

// Writes the line prefix followed by why the call that just failed on this
// thread failed (its last error, described as above, its line break kept).
void writeLastWin32Error(const char* prefix, const char* whatFailed);
} // namespace priv
} // namespace qv
