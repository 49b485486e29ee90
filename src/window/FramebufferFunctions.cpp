#include "window/FramebufferFunctions.hpp"

#include "window/GlContext.hpp"

namespace qv
{
namespace priv
{
namespace
{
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

// Decided once per process, by the first thread to ask; others wait for that
// answer (the initialisation takes no lock of the library's).
const FramebufferFunctions* FramebufferFunctions::get()
{
    static const FramebufferFunctions functions = [] {
        FramebufferFunctions f;
        if (!GlContext::isExtensionAvailable("GL_EXT_framebuffer_object"))
            return f;
        lookUp(f.genFramebuffers, "glGenFramebuffersEXT");
        lookUp(f.deleteFramebuffers, "glDeleteFramebuffersEXT");
        lookUp(f.bindFramebuffer, "glBindFramebufferEXT");
        lookUp(f.framebufferTexture2D, "glFramebufferTexture2DEXT");
        lookUp(f.checkFramebufferStatus, "glCheckFramebufferStatusEXT");
        return f;
    }();
    return complete(functions) ? &functions : nullptr;
}
} // namespace priv
} // namespace qv
