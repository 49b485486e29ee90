#include "graphics/image/win32/FileWriteImpl.hpp"
#include "system/win32/Utf8ToWide.hpp"
#include "system/win32/Win32ErrorText.hpp"

#include <qova/system/UnicodeString.hpp>

#include <windows.h>

#include <atomic>

namespace qv
{
namespace priv
{
namespace
{
// The path as Windows' wide calls take it: from UTF-8 when valid, else from
// the ANSI code page.
std::wstring widePath(const std::string& path)
{
    std::wstring wide;
    if (utf8ToWide(path, wide) || path.empty())
        return wide;
    const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    if (length <= 0)
        return std::wstring();
    wide.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), &wide[0], length);
    return wide;
}

// The system's text on one line, without the space FormatMessage leaves at
// its end.
std::string systemText(DWORD code)
{
    std::string message = getWin32ErrorText(code, Win32TextLines::Joined).toAnsiString();
    while (!message.empty() && message.back() == ' ')
        message.pop_back();
    return message.empty() ? "Unknown error." : message;
}

// A name beside the target that no other writer picks: the process id and
// a counter of this process's saves.
std::wstring temporaryPath(const std::wstring& path)
{
    static std::atomic<unsigned long> counter(0);
    return path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) + L".tmp";
}

bool writeAll(HANDLE file, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const std::size_t left = bytes.size() - done;
        const DWORD piece = left < (1u << 30) ? static_cast<DWORD>(left) : (1u << 30);
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, piece, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return FlushFileBuffers(file) != 0;
}
} // namespace

bool writeFileImpl(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& reason)
{
    const std::wstring target = widePath(path);
    if (target.empty())
    {
        reason = systemText(ERROR_INVALID_NAME);
        return false;
    }
    const std::wstring temporary = temporaryPath(target);
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        reason = systemText(GetLastError());
        return false;
    }
    const bool written = writeAll(file, bytes);
    DWORD error = written ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    if (written && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error != ERROR_SUCCESS)
    {
        DeleteFileW(temporary.c_str());
        reason = systemText(error);
        return false;
    }
    return true;
}
} // namespace priv
} // namespace qv
