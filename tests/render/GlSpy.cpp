#include "GlSpy.hpp"

#include "graphics/GlExtensionLoader.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace qv
{
namespace test
{
void GlSpy::reset()
{
    calls.clear();
    matrices.clear();
    draws.clear();
}

std::vector<std::string> GlSpy::names() const
{
    std::vector<std::string> result;
    for (const GlCall& call : calls)
        result.push_back(call.name);
    return result;
}

int GlSpy::count(const std::string& name) const
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const GlCall& call) { return call.name == name; }));
}

std::vector<GlCall> GlSpy::named(const std::string& name) const
{
    std::vector<GlCall> result;
    for (const GlCall& call : calls)
        if (call.name == name)
            result.push_back(call);
    return result;
}

GlSpy& glSpy()
{
    static GlSpy spy;
    return spy;
}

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
// declarations would clash with the import pointers below).
using GLenum = unsigned int;
using GLbitfield = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLfloat = float;
using GLclampf = float;

template <typename Function>
Function realFunction(const char* name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), name)));
}

void record(const char* name, std::vector<double> args = {})
{
    glSpy().calls.push_back({name, std::move(args)});
}

// Defines spyName, which records the call and forwards it to the real export,
// and the import pointer __imp_name that the library's calls go through.
#define QOVA_GL_SPY(ret, name, params, args, recorded)                                \
    ret APIENTRY spy_##name params                                                    \
    {                                                                                 \
        using Function = ret(APIENTRY*) params;                                       \
        static const Function real = realFunction<Function>(#name);                  \
        record(#name, recorded);                                                      \
        return real args;                                                             \
    }

QOVA_GL_SPY(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),
            (size, type, stride, pointer), (glSpy().vertexPointer = pointer, std::vector<double>{double(size), double(type), double(stride)}))
QOVA_GL_SPY(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),
            (size, type, stride, pointer), (std::vector<double>{double(size), double(type), double(stride)}))
QOVA_GL_SPY(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),
            (size, type, stride, pointer), (std::vector<double>{double(size), double(type), double(stride)}))
QOVA_GL_SPY(void, glLoadMatrixf, (const GLfloat* matrix), (matrix),
            (glSpy().matrices.push_back(qv::test::matrixOf(matrix)), std::vector<double>{}))
QOVA_GL_SPY(void, glLoadIdentity, (), (), {})
QOVA_GL_SPY(void, glMatrixMode, (GLenum mode), (mode), {double(mode)})
QOVA_GL_SPY(void, glBindTexture, (GLenum target, GLuint texture), (target, texture), (std::vector<double>{double(target), double(texture)}))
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
QOVA_GL_SPY(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* data),
            (x, y, width, height, format, type, data), (std::vector<double>{double(x), double(y), double(width), double(height)}))
QOVA_GL_SPY(BOOL, wglMakeCurrent, (HDC deviceContext, HGLRC context), (deviceContext, context), {})

// glDrawArrays also keeps the vertices it draws, read through the vertex
// pointer as packed records (the only layout the library uses).
void APIENTRY spy_glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    using Function = void(APIENTRY*)(GLenum, GLint, GLsizei);
    static const Function real = realFunction<Function>("glDrawArrays");
    record("glDrawArrays", {double(mode), double(first), double(count)});

    qv::test::GlDraw draw;
    draw.mode = mode;
    if (const auto* vertices = static_cast<const qv::Vertex*>(glSpy().vertexPointer))
        draw.vertices.assign(vertices + first, vertices + first + count);
    glSpy().draws.push_back(std::move(draw));
    real(mode, first, count);
}

// The extension entry points, wrapped around what the loader resolved.
namespace Ext = qv::priv::GlExtensions;
Ext::BlendFuncSeparateFunction realBlendFuncSeparate = nullptr;
Ext::BlendEquationFunction realBlendEquation = nullptr;
Ext::BlendEquationSeparateFunction realBlendEquationSeparate = nullptr;
Ext::ActiveTextureFunction realActiveTexture = nullptr;
Ext::ActiveTextureFunction realClientActiveTexture = nullptr;
Ext::UseProgramObjectFunction realUseProgramObject = nullptr;

void QOVA_GL_CALL spyBlendFuncSeparate(GLenum colorSource, GLenum colorDestination, GLenum alphaSource,
                                       GLenum alphaDestination)
{
    record("glBlendFuncSeparateEXT", {double(colorSource), double(colorDestination), double(alphaSource), double(alphaDestination)});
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

template <typename Function>
void wrap(Function& entryPoint, Function& real, Function spy)
{
    if (entryPoint && entryPoint != spy)
    {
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
    wrap(Ext::glActiveTextureARB, realActiveTexture, spyActiveTexture);
    wrap(Ext::glClientActiveTextureARB, realClientActiveTexture, spyClientActiveTexture);
    wrap(Ext::glUseProgramObjectARB, realUseProgramObject, spyUseProgramObject);
}

// NOTE: the library's OpenGL calls go through these pointers, which the
// linker takes in place of the import library's.
#define QOVA_GL_IMPORT(ret, name, params) ret(APIENTRY* __imp_##name) params = spy_##name;

extern "C" {
QOVA_GL_IMPORT(void, glVertexPointer, (GLint, GLenum, GLsizei, const void*))
QOVA_GL_IMPORT(void, glColorPointer, (GLint, GLenum, GLsizei, const void*))
QOVA_GL_IMPORT(void, glTexCoordPointer, (GLint, GLenum, GLsizei, const void*))
QOVA_GL_IMPORT(void, glLoadMatrixf, (const GLfloat*))
QOVA_GL_IMPORT(void, glLoadIdentity, ())
QOVA_GL_IMPORT(void, glMatrixMode, (GLenum))
QOVA_GL_IMPORT(void, glBindTexture, (GLenum, GLuint))
QOVA_GL_IMPORT(void, glBlendFunc, (GLenum, GLenum))
QOVA_GL_IMPORT(void, glViewport, (GLint, GLint, GLsizei, GLsizei))
QOVA_GL_IMPORT(void, glEnable, (GLenum))
QOVA_GL_IMPORT(void, glDisable, (GLenum))
QOVA_GL_IMPORT(void, glEnableClientState, (GLenum))
QOVA_GL_IMPORT(void, glDisableClientState, (GLenum))
QOVA_GL_IMPORT(void, glClear, (GLbitfield))
QOVA_GL_IMPORT(void, glClearColor, (GLclampf, GLclampf, GLclampf, GLclampf))
QOVA_GL_IMPORT(void, glReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))
QOVA_GL_IMPORT(void, glDrawArrays, (GLenum, GLint, GLsizei))
QOVA_GL_IMPORT(BOOL, wglMakeCurrent, (HDC, HGLRC))
}
