/*
 * Logs the OpenGL and WGL calls that reach it and then forwards them to the real functions, so a
 * test can check both the sequence of calls and the picture. Functions exported by opengl32 are
 * caught by import spies, while extension functions, called through the loader's pointers, are
 * caught only after installExtensionSpies() has swapped those pointers. Both kinds write to the
 * one log behind glSpy(). The draw spies also copy vertices, read through the pointer that the
 * last glVertexPointer call left in that log.
 */
#include "GlSpy.hpp"

#include "graphics/GlExtensionLoader.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace qv
{
namespace test
{
// Leaves vertexPointer alone: OpenGL keeps its own pointer across a reset of the log, so a later
// draw that sends no new glVertexPointer call must still find its vertices.
void GlSpy::reset()
{
    clear();
    matrices.clear();
    draws.clear();
}

GlSpy& glSpy()
{
    // Never destroyed: the library may still make OpenGL calls while the
    // process's statics are torn down.
    static GlSpy* const spy = new GlSpy;
    return *spy;
}

// Copies sixteen floats, so the logged matrix stays as it was even if the caller reuses its array
// after the call. The pointer must have all sixteen behind it.
std::array<float, 16> matrixOf(const float* matrix)
{
    std::array<float, 16> result;
    std::copy(matrix, matrix + 16, result.begin());
    return result;
}
} // namespace test
} // namespace qv

namespace
{
using qv::test::glSpy;

// OpenGL's scalar types, spelled out so that this file needs no gl.h (whose
// declarations would clash with the import pointers of the spies below).
using GLenum = unsigned int;
using GLbitfield = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLfloat = float;
using GLclampf = float;

// Every argument is widened to double, which holds 32-bit integers and floats exactly, so tests
// can compare the logged values with ==.
void record(const char* name, std::vector<double> args = {})
{
    glSpy().record(name, std::move(args));
}
} // namespace

// Spies on opengl32's export name: records the call and forwards it.
#define QOVA_GL_SPY(ret, name, params, args, recorded)                                                                 \
    QOVA_IMPORT_SPY("opengl32.dll", ret, name, params)                                                                 \
    {                                                                                                                  \
        record(#name, recorded);                                                                                       \
        return real args;                                                                                              \
    }

// The comma expression saves the pointer as a side effect and yields only size, type and stride
// for the log. The parentheses around it keep the commas inside the braces from splitting the
// macro argument.
QOVA_GL_SPY(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),
            (size, type, stride, pointer),
            (glSpy().vertexPointer = pointer, std::vector<double>{double(size), double(type), double(stride)}))
QOVA_GL_SPY(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),
            (size, type, stride, pointer), (std::vector<double>{double(size), double(type), double(stride)}))
QOVA_GL_SPY(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),
            (size, type, stride, pointer), (std::vector<double>{double(size), double(type), double(stride)}))
QOVA_GL_SPY(void, glLoadMatrixf, (const GLfloat* matrix), (matrix),
            (glSpy().matrices.push_back(qv::test::matrixOf(matrix)), std::vector<double>{}))
QOVA_GL_SPY(void, glLoadIdentity, (), (), {})
QOVA_GL_SPY(void, glMatrixMode, (GLenum mode), (mode), {double(mode)})
QOVA_GL_SPY(void, glBindTexture, (GLenum target, GLuint texture), (target, texture),
            (std::vector<double>{double(target), double(texture)}))
QOVA_GL_SPY(void, glBlendFunc, (GLenum source, GLenum destination), (source, destination),
            (std::vector<double>{double(source), double(destination)}))
QOVA_GL_SPY(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height),
            (std::vector<double>{double(x), double(y), double(width), double(height)}))
QOVA_GL_SPY(void, glEnable, (GLenum cap), (cap), {double(cap)})
QOVA_GL_SPY(void, glDisable, (GLenum cap), (cap), {double(cap)})
QOVA_GL_SPY(void, glEnableClientState, (GLenum array), (array), {double(array)})
QOVA_GL_SPY(void, glDisableClientState, (GLenum array), (array), {double(array)})
QOVA_GL_SPY(void, glClear, (GLbitfield mask), (mask), {double(mask)})
QOVA_GL_SPY(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a),
            (std::vector<double>{r, g, b, a}))
QOVA_GL_SPY(void, glReadPixels,
            (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* data),
            (x, y, width, height, format, type, data),
            (std::vector<double>{double(x), double(y), double(width), double(height)}))
QOVA_GL_SPY(BOOL, wglMakeCurrent, (HDC deviceContext, HGLRC context), (deviceContext, context), {})

// glDrawArrays also keeps the vertices it draws, read through the vertex
// pointer as packed records (the only layout the library uses).
QOVA_IMPORT_SPY("opengl32.dll", void, glDrawArrays, (GLenum mode, GLint first, GLsizei count))
{
    record("glDrawArrays", {double(mode), double(first), double(count)});

    qv::test::GlDraw draw;
    draw.mode = mode;
    // first counts vertices, not bytes: first 4 and count 3 copy vertices 4, 5 and 6. The cast
    // holds only while the pointer addresses the start of a Vertex and the stride is its size.
    // With no pointer seen yet, the draw is logged with an empty list.
    if (const auto* vertices = static_cast<const qv::Vertex*>(glSpy().vertexPointer))
        draw.vertices.assign(vertices + first, vertices + first + count);
    glSpy().draws.push_back(std::move(draw));
    real(mode, first, count);
}

// glDrawElements keeps the vertices it draws too, in index order: the
// triangles as OpenGL assembles them.
QOVA_IMPORT_SPY("opengl32.dll", void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices))
{
    record("glDrawElements", {double(mode), double(count), double(type)});

    qv::test::GlDraw draw;
    draw.mode = mode;
    const auto* vertices = static_cast<const qv::Vertex*>(glSpy().vertexPointer);
    constexpr GLenum unsignedShort = 0x1403; // GL_UNSIGNED_SHORT, the only index type the library uses
    // Indices 0, 1, 2, 2, 1, 3 give six vertices, with 1 and 2 stored twice. Any other index type
    // skips the copy, since reading it as shorts would pick wrong vertices.
    if (vertices && type == unsignedShort)
        for (GLsizei i = 0; i < count; ++i)
            draw.vertices.push_back(vertices[static_cast<const unsigned short*>(indices)[i]]);
    // Pushed even when nothing was copied, so draws keeps one entry per draw call in the order of
    // the log.
    glSpy().draws.push_back(std::move(draw));
    real(mode, count, type, indices);
}

namespace
{
// The extension entry points, wrapped around what the loader resolved.
namespace Ext = qv::priv::GlExtensions;
// The loader's own functions, null until wrap() saves them. A spy is called only through an entry
// point that wrap() has replaced, so its pointer here is set by then.
Ext::BlendFuncSeparateFunction realBlendFuncSeparate = nullptr;
Ext::BlendEquationFunction realBlendEquation = nullptr;
Ext::BlendEquationSeparateFunction realBlendEquationSeparate = nullptr;
Ext::ActiveTextureFunction realActiveTexture = nullptr;
Ext::ActiveTextureFunction realClientActiveTexture = nullptr;
Ext::UseProgramObjectFunction realUseProgramObject = nullptr;

// The signature and calling convention must match the loader's function type, because this address
// takes the place of the driver's function.
void QOVA_GL_CALL spyBlendFuncSeparate(GLenum colorSource, GLenum colorDestination, GLenum alphaSource,
                                       GLenum alphaDestination)
{
    record("glBlendFuncSeparateEXT",
           {double(colorSource), double(colorDestination), double(alphaSource), double(alphaDestination)});
    realBlendFuncSeparate(colorSource, colorDestination, alphaSource, alphaDestination);
}

void QOVA_GL_CALL spyBlendEquation(GLenum mode)
{
    record("glBlendEquationEXT", {double(mode)});
    realBlendEquation(mode);
}

void QOVA_GL_CALL spyBlendEquationSeparate(GLenum colorMode, GLenum alphaMode)
{
    record("glBlendEquationSeparateEXT", {double(colorMode), double(alphaMode)});
    realBlendEquationSeparate(colorMode, alphaMode);
}

void QOVA_GL_CALL spyActiveTexture(GLenum unit)
{
    record("glActiveTextureARB", {double(unit)});
    realActiveTexture(unit);
}

void QOVA_GL_CALL spyClientActiveTexture(GLenum unit)
{
    record("glClientActiveTextureARB", {double(unit)});
    realClientActiveTexture(unit);
}

void QOVA_GL_CALL spyUseProgramObject(GLuint program)
{
    record("glUseProgramObjectARB", {double(program)});
    realUseProgramObject(program);
}

// The comparison with spy makes repeated calls harmless: without it, a second call would save the
// spy as the real function and the spy would call itself without end. If the loader has stored a
// fresh address since, that one is saved and wrapped. A null entry point stays null, so a hidden
// extension still looks absent to the library.
template <typename Function>
void wrap(Function& entryPoint, Function& real, Function spy)
{
    if (entryPoint && entryPoint != spy)
    {
        // Saved before the entry point is overwritten, or the driver's address would be lost.
        real = entryPoint;
        entryPoint = spy;
    }
}
} // namespace

void qv::test::installExtensionSpies()
{
    wrap(Ext::glBlendFuncSeparateEXT, realBlendFuncSeparate, spyBlendFuncSeparate);
    wrap(Ext::glBlendEquationEXT, realBlendEquation, spyBlendEquation);
    wrap(Ext::glBlendEquationSeparateEXT, realBlendEquationSeparate, spyBlendEquationSeparate);
    // This function and the client one below share a type, so the compiler would not notice if
    // their spies or saved pointers were swapped.
    wrap(Ext::glActiveTextureARB, realActiveTexture, spyActiveTexture);
    wrap(Ext::glClientActiveTextureARB, realClientActiveTexture, spyClientActiveTexture);
    wrap(Ext::glUseProgramObjectARB, realUseProgramObject, spyUseProgramObject);
}
