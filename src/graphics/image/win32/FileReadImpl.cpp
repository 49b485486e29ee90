#include "graphics/image/win32/FileReadImpl.hpp"

#include "system/win32/Utf8ToWide.hpp"
#include "system/win32/Win32ErrorText.hpp"

#include <windows.h>

#include <string>

namespace qv
{
namespace priv
{
namespace
{
// The path from UTF-8 when it is valid UTF-8, else in the ANSI code page.
HANDLE openForReading(const std::string& path)
{
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    std::wstring wide;
    if (!utf8ToWide(path, wide) || wide.empty())
        return CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool isRelative(const std::string& path)
{
    const bool rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
    // "C:\a" has its own root, but "C:a" counts as relative because it depends on that drive's
    // current folder.
    const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    return !rooted && !drive;
}

// The folder relative paths are resolved against, in UTF-8.
std::string currentDirectory()
{
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring wide(size, L'\0');
    const DWORD length = size ? GetCurrentDirectoryW(size, &wide[0]) : 0;
    // The first call counts the terminating null and a successful second one does not, so a length
    // of size or more means the folder changed to a longer one in between.
    if (length == 0 || length >= size)
        return "(unknown)";
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(length), &narrow[0], bytes, nullptr, nullptr);
    return narrow;
}

// Why the call that just failed on this thread failed, with the folder a
// relative path was resolved against.
std::string lastErrorFor(const std::string& path)
{
    std::string why = describeWin32Failure(GetLastError(), "No reason given.", Win32TextLines::Joined);
    // NOTE: joined on one line, the system's text keeps a space for its final line break.
    while (!why.empty() && why.back() == ' ')
        why.pop_back();
    if (isRelative(path))
        why += " (relative to " + currentDirectory() + ")";
    return why;
}

FileRead readAll(HANDLE file, std::vector<std::uint8_t>& bytes, std::uint64_t limit)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return FileRead::Failed;
    // A file of exactly the limit is accepted. The test comes before the resize, so an oversized
    // file costs no memory.
    if (static_cast<std::uint64_t>(size.QuadPart) > limit)
        return FileRead::TooLarge;
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const std::size_t left = bytes.size() - done;
        // ReadFile takes a 32-bit count, so large files go in pieces of at most 1 GiB: 2.5 GiB
        // takes three full reads of 1, 1 and 0.5.
        const DWORD piece = left < (1u << 30) ? static_cast<DWORD>(left) : (1u << 30);
        DWORD read = 0;
        if (!ReadFile(file, bytes.data() + done, piece, &read, nullptr))
            return FileRead::Failed;
        if (read == 0)
            break; // the file shrank meanwhile: what was there is the file
        done += read;
    }
    bytes.resize(done);
    return FileRead::Done;
}
} // namespace

FileRead readFileImpl(const std::string& path, std::vector<std::uint8_t>& bytes, std::uint64_t limit, std::string& why)
{
    bytes.clear();
    why.clear();
    if (path.empty())
    {
        why = "the path is empty";
        return FileRead::Unopened;
    }
    HANDLE file = openForReading(path);
    if (file == INVALID_HANDLE_VALUE)
    {
        why = lastErrorFor(path);
        return FileRead::Unopened;
    }
    const FileRead result = readAll(file, bytes, limit);
    // Must come before CloseHandle, which may change the last error. TooLarge leaves the reason
    // empty.
    if (result == FileRead::Failed)
        why = lastErrorFor(path);
    CloseHandle(file);
    return result;
}
} // namespace priv
} // namespace qv
