#pragma once

#include <qova/system/NonCopyable.hpp>

namespace qv
{
namespace priv
{
// The OpenGL context current on the calling thread, kept at construction and
// made current again at destruction, so that the library can make a call in
// a context of its own in between without taking the program's away. For a
// context the library did not make current: the program's own, or another
// copy of the library's (the library's own record would be wrong after the
// switch back, and is dropped at its next check against the platform).
class HostContext : NonCopyable
{
public:
    // Whether the platform has any OpenGL context current on the calling thread.
    static bool isAnyCurrent();

    HostContext();
    ~HostContext();

private:
    void* m_deviceContext; // HDC
    void* m_context;       // HGLRC
};
} // namespace priv
} // namespace qv
