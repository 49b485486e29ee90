#include "window/FramebufferFunctions.hpp"

#include "window/GlContext.hpp"

#include <atomic>

namespace qv
{
namespace priv
{
namespace
{
// Written once, by load() under the shared-context mutex, before available
// is set; read without a lock once available says so (release, acquire).
FramebufferFunctions functions;
std::atomic<bool> looked(false);
std::atomic<bool> available(false);

template <typename Pointer>
void lookUp(Pointer& pointer, const char* name)
{
    pointer = reinterpret_cast<Pointer>(GlContext::getFunction(name));
}

bool complete(const FramebufferFunctions& f)
{
    return f.genFramebuffers && f.deleteFramebuffers && f.bindFramebuffer && f.framebufferTexture2D &&
           f.checkFramebufferStatus;
}
} // namespace

// Once per process: the driver, and so its answer, is the same for every
// shared context. Under the shared-context mutex.
void FramebufferFunctions::load()
{
    // A shared context that could not be made lists no extension: the next one asks again.
    if (looked.load() || !GlContext::isExtensionAvailable("GL_EXT_framebuffer_object"))
        return;
    looked = true;
    lookUp(functions.genFramebuffers, "glGenFramebuffersEXT");
    lookUp(functions.deleteFramebuffers, "glDeleteFramebuffersEXT");
    lookUp(functions.bindFramebuffer, "glBindFramebufferEXT");
    lookUp(functions.framebufferTexture2D, "glFramebufferTexture2DEXT");
    lookUp(functions.checkFramebufferStatus, "glCheckFramebufferStatusEXT");
    available.store(complete(functions), std::memory_order_release);
}

const FramebufferFunctions* FramebufferFunctions::get()
{
    return available.load(std::memory_order_acquire) ? &functions : nullptr;
}
} // namespace priv
} // namespace qv
