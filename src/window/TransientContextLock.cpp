#include <qova/window/TransientContextLock.hpp>

#include "window/GlContext.hpp"
#include "window/OffscreenContext.hpp"

#include <qova/system/Lock.hpp>
#include <qova/window/GlResource.hpp>

namespace qv
{
TransientContextLock::TransientContextLock()
{
    {
        Lock lock(GlResource::getResourceMutex());
        // With no resource there is no shared context either: a private context
        // makes a whole cycle of its own.
        if (!GlResource::hasResources())
        {
            m_context = new priv::OffscreenContext;
            return;
        }
    }

    // NOTE: the resource mutex is let go before the shared context is waited
    // for. A thread that borrows the shared context may take the resource
    // mutex (a nested lock, a texture made or destroyed), so holding it here
    // while another thread borrows would deadlock the two. If the last
    // resource goes meanwhile, the acquisition finds no shared context and
    // lends nothing.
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
