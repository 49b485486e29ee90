#pragma once

#include <qova/system/NonCopyable.hpp>

#include <windows.h>

namespace qv
{
namespace priv
{
// A hidden, disabled "STATIC" popup of the calling thread: the surface of a
// context when the driver offers no pbuffer, and the window the shared
// context is first made on. No thread of its own: constructors and
// destructors of statics run under the loader lock, where a thread can
// neither start nor end.
class HiddenWindow : NonCopyable
{
public:
    HiddenWindow(unsigned int width, unsigned int height);

    // Only its thread may destroy a window: from another thread the window is
    // asked to close, which happens when its thread next takes its messages
    // (a thread that has ended took its windows with it already).
    ~HiddenWindow();

    // The window, or null when it could not be created.
    HWND getHandle() const { return m_window; }

private:
    HWND m_window = nullptr;
};
} // namespace priv
} // namespace qv
