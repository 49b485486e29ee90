#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv
{
namespace priv
{
// Writes bytes as the whole file at path (UTF-8, or the ANSI code page when
// not valid UTF-8, as readFileImpl takes it). The bytes go to a new file
// beside it first, which then replaces the file in one step: a failure at
// any point leaves the file at path as it was, and no partial file behind.
// On failure, reason is the system's text for the error.
bool writeFileImpl(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& reason);
} // namespace priv
} // namespace qv
