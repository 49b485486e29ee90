#pragma once

#include "window/GlHeaders.hpp"

namespace qv
{
namespace priv
{
// The framebuffer-object entry points that render textures and the contexts
// they draw in use, looked up once the extension is known to be there.
struct FramebufferFunctions
{
    void(APIENTRY* genFramebuffers)(GLsizei, GLuint*) = nullptr;
    void(APIENTRY* deleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
    void(APIENTRY* bindFramebuffer)(GLenum, GLuint) = nullptr;
    void(APIENTRY* framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    GLenum(APIENTRY* checkFramebufferStatus)(GLenum) = nullptr;

    // Null when the driver has no framebuffer objects. The first call needs a
    // context current on the thread, and the shared context to exist.
    static const FramebufferFunctions* get();
};
} // namespace priv
} // namespace qv
