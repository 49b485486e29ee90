/*
 * Passes clipboard reads and writes straight to the platform implementation, keeping no state
 * here.
 */
#include <qova/window/Clipboard.hpp>

#include "window/win32/ClipboardImpl.hpp"

namespace qv
{
std::string Clipboard::getString()
{
    return priv::ClipboardImpl::getString();
}

bool Clipboard::setString(const std::string& text)
{
    return priv::ClipboardImpl::setString(text);
}
} // namespace qv
