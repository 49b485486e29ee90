#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qv
{
namespace priv
{
// Splits a space-separated extension string into names, in order. Empty
// pieces (adjacent or trailing spaces) are kept as empty names; the piece after
// the last space is always kept. A null string gives an empty list.
std::vector<std::string> splitExtensionString(const char* extensions);

// Collects the names of an indexed extension list (count entries, each read
// through nameAt). Entries for which nameAt gives null are skipped.
std::vector<std::string> collectIndexedExtensions(std::size_t count,
                                                  const std::function<const char*(std::size_t)>& nameAt);
} // namespace priv
} // namespace qv
