#include <qova/window/TransientContextLock.hpp>

#include "window/GlContext.hpp"
#include "window/OffscreenContext.hpp"

#include <qova/system/Lock.hpp>
#include <qova/window/GlResource.hpp>

namespace qv
{
TransientContextLock::TransientContextLock()
{
    Lock lock(GlResource::getResourceMutex());
    // With no resource there is no shared context either: a private context
    // makes a whole cycle of its own.
    if (!GlResource::hasResources())
        m_context = new priv::OffscreenContext;
    else
        m_acquiredShared = priv::GlContext::acquireTransientContext();
}

TransientContextLock::~TransientContextLock()
{
    if (m_context)
        delete m_context;
    else
        priv::GlContext::releaseTransientContext(m_acquiredShared);
}
} // namespace qv
