#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv
{
namespace priv
{
enum class FileRead
{
    Done,
    Unopened, // missing, a directory, locked, ...
    TooLarge, // more bytes than the limit
    Failed    // opened, but reading failed
};

// Reads a whole file. A path that is valid UTF-8 is taken as UTF-8 (plain
// ASCII is both); any other is taken in the ANSI code page, as the narrow
// C runtime calls take it, so paths written that way keep working. When the
// file is not opened or not read, why holds the system's reason ("The system
// cannot find the file specified.") and, for a relative path, the folder it
// was resolved against.
FileRead readFileImpl(const std::string& path, std::vector<std::uint8_t>& bytes, std::uint64_t limit, std::string& why);
} // namespace priv
} // namespace qv
