/*
 * Ties a context's activation to an object's lifetime; the destructor deactivates it before the
 * member is destroyed.
 */
#include "window/OffscreenContext.hpp"

#include "window/GlContext.hpp"

namespace qv
{
namespace priv
{
OffscreenContext::OffscreenContext() : m_context(GlContext::create())
{
    m_context->setActive(true);
}

OffscreenContext::~OffscreenContext()
{
    m_context->setActive(false);
}
} // namespace priv
} // namespace qv
