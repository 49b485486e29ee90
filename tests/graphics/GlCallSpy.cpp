/*
 * Stands in for a handful of opengl32.dll imports so that tests can see and steer the calls.
 * Deletions and queries are written to the shared call log and passed on to the real function.
 * Texture allocation and glGetError instead share the spy's state, which lets a test make an
 * allocation fail as if memory had run out.
 */
#include "GlCallSpy.hpp"

namespace qv
{
namespace test
{
GlCallSpy& glCallSpy()
{
    static GlCallSpy spy;
    return spy;
}

std::vector<unsigned int> deletedTextures()
{
    std::vector<unsigned int> names;
    // The log keeps arguments as doubles, which hold a 32-bit name exactly.
    for (const SpiedCall& call : callLog().named("glDeleteTextures"))
        names.insert(names.end(), call.args.begin(), call.args.end());
    return names;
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

const GLenum glOutOfMemory = 0x0505;

using qv::test::callLog;
} // namespace

QOVA_IMPORT_SPY("opengl32.dll", void, glDeleteTextures, (GLsizei count, const GLuint* names))
{
    // A negative count is logged as no names, yet reaches the real function unchanged.
    callLog().record("glDeleteTextures", std::vector<double>(names, names + (count > 0 ? count : 0)));
    real(count, names);
}

QOVA_IMPORT_SPY("opengl32.dll", const GLubyte*, glGetString, (GLenum name))
{
    callLog().record("glGetString", {double(name)});
    return real(name);
}

QOVA_IMPORT_SPY("opengl32.dll", void, glGetIntegerv, (GLenum name, GLint* value))
{
    callLog().record("glGetIntegerv", {double(name)});
    real(name, value);
}

QOVA_IMPORT_SPY("opengl32.dll", void, glTexImage2D,
                (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                 GLenum format, GLenum type, const void* pixels))
{
    auto& spy = qv::test::glCallSpy();
    if (spy.storageRefusals > 0)
    {
        // Each refusal is used up by one call: set to 2, the next two allocations fail and the
        // third goes through.
        --spy.storageRefusals;
        spy.pendingError = glOutOfMemory;
        return;
    }
    real(target, level, internalFormat, width, height, border, format, type, pixels);
}

QOVA_IMPORT_SPY("opengl32.dll", GLenum, glGetError, ())
{
    auto& spy = qv::test::glCallSpy();
    if (spy.pendingError)
    {
        const GLenum error = spy.pendingError;
        // Reported once and then cleared, as OpenGL does, so a loop that reads errors until none
        // is left comes to an end.
        spy.pendingError = 0;
        return error;
    }
    return real();
}
