#include "window/win32/HostContext.hpp"

#include <windows.h>

namespace qv
{
namespace priv
{
bool HostContext::isAnyCurrent()
{
    return wglGetCurrentContext() != nullptr;
}

HostContext::HostContext() : m_deviceContext(wglGetCurrentDC()), m_context(wglGetCurrentContext())
{
}

// NOTE: not checked: a program that destroyed its window in between has no
// surface to go back to, and its context stays not current, as it would
// after any of the library's calls.
HostContext::~HostContext()
{
    if (m_context)
        wglMakeCurrent(static_cast<HDC>(m_deviceContext), static_cast<HGLRC>(m_context));
}
} // namespace priv
} // namespace qv
