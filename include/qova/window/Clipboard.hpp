#pragma once

#include <qova/Config.hpp>

#include <string>

namespace qv
{
/// The system's clipboard, as text.
///
/// Another program may hold the clipboard open for a moment: each call tries
/// again for up to about a fifth of a second before it gives up, with one
/// line on err().
class QOVA_WINDOW_API Clipboard
{
public:
    /// The clipboard's text as UTF-8; empty when it holds no text, or cannot be read.
    static std::string getString();
    /// Puts text (UTF-8) on the clipboard in place of what it held; false,
    /// after one line on err(), when the clipboard could not be written. The
    /// clipboard's text ends at a NUL character, so text after one is not
    /// put; malformed UTF-8 bytes become U+FFFD.
    static bool setString(const std::string& text);
};
} // namespace qv
