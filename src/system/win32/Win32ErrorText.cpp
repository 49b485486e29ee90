/*
 * Turns Win32 error codes into text: writeLastWin32Error takes the thread's last error,
 * describeWin32Failure picks the wording and getWin32ErrorText asks the system.
 */
#include "system/win32/Win32ErrorText.hpp"

#include <qova/system/Err.hpp>

namespace qv
{
namespace priv
{
UnicodeString getWin32ErrorText(DWORD code, Win32TextLines lines)
{
    // NOTE: without FORMAT_MESSAGE_IGNORE_INSERTS a text with inserts would
    // read arguments that are not there.
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
    if (lines == Win32TextLines::Joined)
        flags |= FORMAT_MESSAGE_MAX_WIDTH_MASK;
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER this argument is the address of a pointer, hence the
    // cast; the system stores its own buffer there, which LocalFree must release once the text is
    // copied.
    if (FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr) == 0 || !text)
        return UnicodeString();
    const UnicodeString message(text);
    LocalFree(text);
    return message;
}

std::string describeWin32Failure(DWORD code, const char* whatFailed, Win32TextLines lines)
{
    if (code == ERROR_SUCCESS)
        return whatFailed;
    const UnicodeString text = getWin32ErrorText(code, lines);
    if (text.isEmpty())
        return "Unknown error.";
    return text.toAnsiString();
}

void writeLastWin32Error(const char* prefix, const char* whatFailed)
{
    // Read before anything else, because building or writing the text may change the thread's last
    // error.
    const DWORD code = GetLastError();
    err() << prefix << describeWin32Failure(code, whatFailed, Win32TextLines::AsGiven) << std::endl;
}
} // namespace priv
} // namespace qv
