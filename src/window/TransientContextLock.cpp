#include <qova/window/TransientContextLock.hpp>

#include "window/GlContext.hpp"
#include "window/OffscreenContext.hpp"

#include <qova/system/Lock.hpp>
#include <qova/window/GlResource.hpp>

#include <memory>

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
            m_context = std::make_unique<priv::OffscreenContext>();
            return;
        }
        // The lock counts as a resource until it is destroyed: the last other
        // resource may go meanwhile, on any thread, but the shared context
        // stays for this lock.
        GlResource::addResource();
    }

    // NOTE: the resource mutex is let go before the shared context is waited
    // for. A thread that borrows the shared context may take the resource
    // mutex (a nested lock, a texture made or destroyed), so holding it here
    // while another thread borrows would deadlock the two. The count taken
    // above keeps every thread out of the shared context's cleanup, which
    // would wait for the borrower under the resource mutex.
    m_acquiredShared = priv::GlContext::acquireTransientContext();
}

TransientContextLock::~TransientContextLock()
{
    if (m_context)
        return;
    // The shared context first, then the count: cleanup takes the resource
    // mutex before the shared context's one.
    priv::GlContext::releaseTransientContext(m_acquiredShared);
    GlResource::removeResource();
}
} // namespace qv
