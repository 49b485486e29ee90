#include <qova/window/GlResource.hpp>

#include "window/GlContext.hpp"
#include "window/WindowImpl.hpp"

#include <qova/system/Lock.hpp>
#include <qova/system/Mutex.hpp>

namespace
{
// Built before the context statics, destroyed after them. The count is
// guarded by the mutex, the first in the lock order (GlContext.cpp).
qv::Mutex resourceMutex;
int resourceCount = 0;
} // namespace

namespace qv
{
GlResource::GlResource()
{
    addResource();
}

GlResource::~GlResource()
{
    removeResource();
}

Mutex& GlResource::getResourceMutex()
{
    return resourceMutex;
}

bool GlResource::hasResources()
{
    return resourceCount != 0;
}

void GlResource::addResource()
{
    Lock lock(resourceMutex);
    // The count stays 0 while the shared context is being built.
    if (resourceCount == 0)
        priv::GlContext::globalInit();
    ++resourceCount;
}

void GlResource::removeResource()
{
    bool last = false;
    {
        Lock lock(resourceMutex);
        --resourceCount;
        last = resourceCount == 0;
        if (last)
            priv::GlContext::globalCleanup();
    }
    // Outside the lock: leaving a chain may send a message through the
    // window's procedures, and so into the application's.
    if (last)
        priv::WindowImpl::leaveWindowChains();
}
} // namespace qv
