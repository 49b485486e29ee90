#pragma once

#include <qova/Config.hpp>
#include <qova/system/NonCopyable.hpp>

#include <memory>

namespace qv
{
namespace priv
{
class OffscreenContext;
}

/// Guarantees the calling thread a current OpenGL context for the lock's
/// lifetime: the thread's own one, the shared one, or a private one made for
/// the occasion when no resource exists. When resources exist it counts as one
/// for its lifetime, so the shared context stays even if the last other
/// resource goes meanwhile. Build and destroy it on one thread.
class QOVA_WINDOW_API TransientContextLock : NonCopyable
{
public:
    /// Makes a context current on the calling thread when none of the library's is.
    TransientContextLock();
    /// Gives back what the constructor took.
    ~TransientContextLock();

private:
    std::unique_ptr<priv::OffscreenContext> m_context;
    bool m_acquiredShared = false; // this lock made the shared context current
};
} // namespace qv
