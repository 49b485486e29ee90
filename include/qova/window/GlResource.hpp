#pragma once

#include <qova/Config.hpp>

namespace qv
{
class Mutex;
class TransientContextLock;

namespace priv
{
class StateAccess;
}

/// Base of every object that needs OpenGL: the first live resource brings the
/// hidden shared context into being, the last one takes it down.
class QOVA_WINDOW_API GlResource
{
protected:
    /// Counts one more resource; the first one creates the shared context.
    GlResource();
    /// Counts one resource less; the last one destroys the shared context.
    ~GlResource();

    GlResource(const GlResource&) = delete;
    GlResource& operator=(const GlResource&) = delete;

private:
    friend class TransientContextLock;
    friend class priv::StateAccess; // whether any resource lives has no public effect of its own

    // A transient lock decides under this mutex whether any resource lives.
    static Mutex& getResourceMutex();
    static bool hasResources();

    // Count one more, or one less, live resource, building or ending the
    // shared context at the first and the last. A transient lock counts as a
    // resource while it lives, so the shared context never goes under it.
    static void addResource();
    static void removeResource();
};
} // namespace qv
