#pragma once

#include <string>

namespace qv
{
namespace priv
{
// The clipboard's CF_UNICODETEXT, read and written with a message-only window
// of the library's as the clipboard's owner, made for the call and destroyed
// after it (the text stays on the clipboard).
class ClipboardImpl
{
public:
    static std::string getString();
    static bool setString(const std::string& text);
};
} // namespace priv
} // namespace qv
