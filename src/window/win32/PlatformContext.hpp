#pragma once

#include <windows.h>

namespace qv
{
namespace priv
{
// The platform's view of which OpenGL context is current on the calling
// thread. Inline: every draw asks it once.
class PlatformContext
{
public:
    // The context current on the calling thread, whoever made it current: a
    // host, or another copy of the library, may switch without the library
    // knowing.
    static const void* current() { return wglGetCurrentContext(); }
};
} // namespace priv
} // namespace qv
