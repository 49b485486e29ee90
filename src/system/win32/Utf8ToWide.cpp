/*
 * Converts in two passes, the first only measuring, and leaves the output empty on each failure.
 */
#include "system/win32/Utf8ToWide.hpp"

#include <windows.h>

#include <limits>

namespace qv
{
namespace priv
{
bool utf8ToWide(const std::string& utf8, std::wstring& wide)
{
    wide.clear();
    // MultiByteToWideChar fails on a zero length, so empty text has to succeed before reaching it.
    if (utf8.empty())
        return true;
    // The call takes its byte count as an int.
    if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(length));
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, &wide[0], length) != length)
    {
        wide.clear();
        return false;
    }
    return true;
}
} // namespace priv
} // namespace qv
