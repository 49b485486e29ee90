// The loader's file read, for native builds: the bytes of a narrow path
// through the C library instead of Win32.

#include "graphics/image/win32/FileReadImpl.hpp"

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
} // namespace priv
} // namespace qv
