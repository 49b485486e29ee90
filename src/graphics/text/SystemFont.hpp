#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::priv
{
/// The file bytes of the installed font of that family (UTF-8, matched
/// without regard to case) nearest to the weight and slant asked for, and
/// the index of its face when the file is a collection; false with reason
/// set when no installed family has the name.
bool readSystemFont(const std::string& family, bool bold, bool italic, std::vector<std::uint8_t>& bytes,
                    unsigned& faceIndex, std::string& reason);
} // namespace qv::priv
