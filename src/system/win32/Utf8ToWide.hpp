#pragma once

#include <string>

namespace qv
{
namespace priv
{
// UTF-8 text as UTF-16 units for the system's wide calls (file paths, font
// family names). Ill-formed input (a stray, truncated or overlong sequence, a
// surrogate, a value above U+10FFFF) is refused as a whole, never replaced:
// wide is left empty and the result is false, and each caller says what a
// refused text means for it. Empty text converts to empty text.
bool utf8ToWide(const std::string& utf8, std::wstring& wide);
} // namespace priv
} // namespace qv
