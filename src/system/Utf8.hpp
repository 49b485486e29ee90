#pragma once

#include <string>

namespace qv::priv
{
/// UTF-8 to UTF-32. Each ill-formed sequence (a stray continuation byte, a
/// truncated or overlong sequence, a surrogate, a value above U+10FFFF)
/// becomes one U+FFFD, as the longest valid start of it; nothing past the
/// string's end is read.
std::u32string decodeUtf8(const std::string& utf8);

/// Whether utf8 holds no ill-formed sequence (as decodeUtf8 tells them).
bool isValidUtf8(const std::string& utf8);
} // namespace qv::priv
