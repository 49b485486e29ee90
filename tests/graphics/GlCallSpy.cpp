#include "GlCallSpy.hpp"

#include <windows.h>

namespace qv
{
namespace test
{
GlCallSpy& glCallSpy()
{
    static GlCallSpy spy;
    return spy;
}
} // namespace test
} // namespace qv

namespace
{
// OpenGL's scalar types spelled out: gl.h would declare the functions whose
// import pointers this file defines.
using GLenum = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLubyte = unsigned char;

const GLenum glVersion = 0x1F02;
const GLenum glMajorVersion = 0x821B;
const GLenum glOutOfMemory = 0x0505;

template <typename Function>
Function realFunction(const char* name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), name)));
}

void WINAPI spyDeleteTextures(GLsizei count, const GLuint* names)
{
    auto& spy = qv::test::glCallSpy();
    ++spy.deleteTexturesCalls;
    for (GLsizei i = 0; i < count; ++i)
        spy.deletedTextures.push_back(names[i]);
    static const auto real = realFunction<void(WINAPI*)(GLsizei, const GLuint*)>("glDeleteTextures");
    real(count, names);
}

const GLubyte* WINAPI spyGetString(GLenum name)
{
    if (name == glVersion)
        ++qv::test::glCallSpy().versionStringReads;
    static const auto real = realFunction<const GLubyte*(WINAPI*)(GLenum)>("glGetString");
    return real(name);
}

void WINAPI spyGetIntegerv(GLenum name, GLint* value)
{
    auto& spy = qv::test::glCallSpy();
    ++spy.integerQueries;
    if (name == glMajorVersion)
        ++spy.majorVersionQueries;
    static const auto real = realFunction<void(WINAPI*)(GLenum, GLint*)>("glGetIntegerv");
    real(name, value);
}
void WINAPI spyTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                           GLint border, GLenum format, GLenum type, const void* pixels)
{
    auto& spy = qv::test::glCallSpy();
    if (spy.storageRefusals > 0)
    {
        --spy.storageRefusals;
        spy.pendingError = glOutOfMemory;
        return;
    }
    static const auto real =
        realFunction<void(WINAPI*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>(
            "glTexImage2D");
    real(target, level, internalFormat, width, height, border, format, type, pixels);
}

GLenum WINAPI spyGetError()
{
    auto& spy = qv::test::glCallSpy();
    if (spy.pendingError)
    {
        const GLenum error = spy.pendingError;
        spy.pendingError = 0;
        return error;
    }
    static const auto real = realFunction<GLenum(WINAPI*)()>("glGetError");
    return real();
}
} // namespace

// NOTE: the linker takes these definitions before the import library's, so
// every call of these functions in this executable comes through here.
extern "C"
{
    void(WINAPI* __imp_glDeleteTextures)(GLsizei, const GLuint*) = spyDeleteTextures;
    const GLubyte*(WINAPI* __imp_glGetString)(GLenum) = spyGetString;
    void(WINAPI* __imp_glGetIntegerv)(GLenum, GLint*) = spyGetIntegerv;
    void(WINAPI* __imp_glTexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                                     const void*) = spyTexImage2D;
    GLenum(WINAPI* __imp_glGetError)() = spyGetError;
}
