#include "graphics/image/win32/FileReadImpl.hpp"

#include <windows.h>

namespace qv
{
namespace priv
{
namespace
{
HANDLE openForReading(const std::string& path)
{
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const int length = path.empty() ? 0
                                    : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                                          static_cast<int>(path.size()), nullptr, 0);
    if (length <= 0)
        return CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), &wide[0], length);
    return CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

FileRead readAll(HANDLE file, std::vector<std::uint8_t>& bytes, std::uint64_t limit)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return FileRead::Failed;
    if (static_cast<std::uint64_t>(size.QuadPart) > limit)
        return FileRead::TooLarge;
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const std::size_t left = bytes.size() - done;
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

FileRead readFileImpl(const std::string& path, std::vector<std::uint8_t>& bytes, std::uint64_t limit)
{
    bytes.clear();
    HANDLE file = openForReading(path);
    if (file == INVALID_HANDLE_VALUE)
        return FileRead::Unopened;
    const FileRead result = readAll(file, bytes, limit);
    CloseHandle(file);
    return result;
}
} // namespace priv
} // namespace qv
