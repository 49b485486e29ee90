#pragma once

namespace qv
{
namespace priv
{
// The OpenGL states that the library's drawing relies on and never changes
// itself, so that the render target's cache does not track them: a program
// drawing with OpenGL of its own in a render target's context may leave any
// of them changed. RenderTarget::resetGLStates() sets them; no draw does.
class HostGlStates
{
public:
    // With a context current: stencil and scissor tests, logic op and the
    // polygon mode off or filled; the normal, index, edge-flag, secondary
    // colour and fog-coordinate arrays off; no buffer object bound; the
    // texture units other than the first without textures or coordinate
    // arrays, the first one modulating; pixel storage packed as the library
    // uploads and reads it. The active and client-active units are left at
    // the first one.
    static void reset();

private:
    static void resetTextureUnits();
    static void resetBufferBindings();
    static void resetPixelStorage();
};
} // namespace priv
} // namespace qv
