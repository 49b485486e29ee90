#include "graphics/HostGlStates.hpp"

#include "graphics/GlExtensionLoader.hpp"
#include "graphics/GlHeaders.hpp"
#include "window/GlContext.hpp"

#include <algorithm>

namespace qv
{
namespace priv
{
namespace
{
// Names of OpenGL 1.3 to 2.1 (and their extensions) that gl.h lacks.
constexpr GLenum maxTextureUnits = 0x84E2;     // GL_MAX_TEXTURE_UNITS_ARB
constexpr GLenum secondaryColorArray = 0x845E; // GL_SECONDARY_COLOR_ARRAY_EXT
constexpr GLenum fogCoordinateArray = 0x8457;  // GL_FOG_COORDINATE_ARRAY_EXT
constexpr GLenum arrayBuffer = 0x8892;         // GL_ARRAY_BUFFER_ARB
constexpr GLenum elementArrayBuffer = 0x8893;  // GL_ELEMENT_ARRAY_BUFFER_ARB
constexpr GLenum pixelPackBuffer = 0x88EB;     // GL_PIXEL_PACK_BUFFER_ARB
constexpr GLenum pixelUnpackBuffer = 0x88EC;   // GL_PIXEL_UNPACK_BUFFER_ARB

// Fixed-function texture units; drivers report at most a few.
constexpr GLint unitLimit = 32;

using BindBufferFunction = void(QOVA_GL_CALL*)(GLenum target, GLuint buffer);
} // namespace

void HostGlStates::reset()
{
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_COLOR_LOGIC_OP);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    // Names an older driver would refuse (with an error the program could read).
    if (GlContext::isExtensionAvailable("GL_EXT_secondary_color"))
        glDisableClientState(secondaryColorArray);
    if (GlContext::isExtensionAvailable("GL_EXT_fog_coord"))
        glDisableClientState(fogCoordinateArray);

    resetTextureUnits();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    resetBufferBindings();
    resetPixelStorage();
}

// Texturing and coordinate arrays off on every unit but the first, which is
// left active (server and client side).
void HostGlStates::resetTextureUnits()
{
    using namespace GlExtensions;
    if (!ARB_multitexture || !glActiveTextureARB || !glClientActiveTextureARB)
        return;
    GLint units = 1;
    glGetIntegerv(maxTextureUnits, &units);
    for (GLint unit = std::min(units, unitLimit) - 1; unit >= 1; --unit)
    {
        glActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glClientActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glActiveTextureARB(GL_TEXTURE0_ARB);
}

// A bound array buffer turns the vertex pointers into offsets, a bound
// unpack buffer turns upload pointers into offsets, a pack buffer reads.
// NOTE: looked up at each call, not once: resetGLStates() is rare, and a
// lookup takes the shared-context mutex, which no one-time initialisation
// may wait for.
void HostGlStates::resetBufferBindings()
{
    if (!GlContext::isExtensionAvailable("GL_ARB_vertex_buffer_object"))
        return;
    const auto bindBuffer = reinterpret_cast<BindBufferFunction>(GlContext::getFunction("glBindBufferARB"));
    if (!bindBuffer)
        return;
    bindBuffer(arrayBuffer, 0);
    bindBuffer(elementArrayBuffer, 0);
    if (GlContext::isExtensionAvailable("GL_ARB_pixel_buffer_object"))
    {
        bindBuffer(pixelPackBuffer, 0);
        bindBuffer(pixelUnpackBuffer, 0);
    }
}

// Rows packed one after the other from the first byte, as the library's
// pixels are (OpenGL's defaults, with an alignment that RGBA rows always meet).
void HostGlStates::resetPixelStorage()
{
    for (GLenum name : {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_PACK_ROW_LENGTH,
                        GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS})
        glPixelStorei(name, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}
} // namespace priv
} // namespace qv
