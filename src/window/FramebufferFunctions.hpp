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

    // Looks the entry points up, once per process: called by the shared
    // context's creation, which holds the shared-context mutex and has the
    // shared context current. Nothing else looks them up, so no first use
    // waits for that mutex behind a one-time initialisation.
    static void load();

    // Null when the driver has no framebuffer objects (or before the first
    // shared context was made). Takes no lock.
    static const FramebufferFunctions* get();
};
} // namespace priv
} // namespace qv
