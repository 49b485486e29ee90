#pragma once

#include <qova/system/NonCopyable.hpp>

#include <memory>

namespace qv
{
namespace priv
{
class OffscreenContext;
}

// Guarantees the calling thread a current OpenGL context for the lock's
// lifetime: the thread's own one, the shared one, or a private one made for
// the occasion when no resource exists. Build and destroy it on one thread.
class TransientContextLock : NonCopyable
{
public:
    TransientContextLock();
    ~TransientContextLock();

private:
    std::unique_ptr<priv::OffscreenContext> m_context;
    bool m_acquiredShared = false; // this lock made the shared context current
};
} // namespace qv
