#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qv
{
namespace priv
{
// Conversions between the UTF-16 of Win32 and the UTF-8 of the library's
// interface. A unit or byte sequence that encodes no character (a lone
// surrogate, a malformed or overlong sequence) becomes U+FFFD.

// The UTF-8 form of units; with unitOffsets, also the byte offset in the
// result at which each unit's character starts (the second half of a pair
// gives its pair's offset), with the result's size after the last unit.
std::string utf16ToUtf8(const std::wstring& units, std::vector<std::size_t>* unitOffsets = nullptr);

// The code points of units, in order.
std::u32string utf16ToUtf32(const std::wstring& units);

std::wstring utf8ToUtf16(const std::string& text);
} // namespace priv
} // namespace qv
