// The image code's file read and write, for native builds: a narrow path
// through the C library instead of Win32.

#include "graphics/image/win32/FileReadImpl.hpp"
#include "graphics/image/win32/FileWriteImpl.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qv
{
namespace priv
{
FileRead readFileImpl(const std::string& path, std::vector<std::uint8_t>& bytes, std::uint64_t limit, std::string& why)
{
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    why = file ? "" : std::strerror(errno);
    if (!file)
        return FileRead::Unopened;
    FileRead result = FileRead::Done;
    std::uint8_t piece[1 << 16];
    for (std::size_t read; (read = std::fread(piece, 1, sizeof piece, file)) != 0;)
    {
        if (bytes.size() + read > limit)
        {
            result = FileRead::TooLarge;
            break;
        }
        bytes.insert(bytes.end(), piece, piece + read);
    }
    if (result == FileRead::Done && std::ferror(file))
    {
        why = std::strerror(errno);
        result = FileRead::Failed;
    }
    std::fclose(file);
    return result;
}

// Written beside the file and renamed over it, as the Win32 write does.
bool writeFileImpl(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& reason)
{
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = file && std::fclose(file) == 0 && written;
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    reason = std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
}
} // namespace priv
} // namespace qv
