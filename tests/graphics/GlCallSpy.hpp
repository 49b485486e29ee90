#pragma once

#include <vector>

namespace qv
{
namespace test
{
// What the graphics tests count of the OpenGL calls made through opengl32's
// exports. GlCallSpy.cpp replaces the import pointers of those functions in
// the test executable, so library and test calls alike are seen.
struct GlCallSpy
{
    std::vector<unsigned int> deletedTextures; // every name given to glDeleteTextures
    int deleteTexturesCalls = 0;
    int versionStringReads = 0;  // glGetString(GL_VERSION)
    int majorVersionQueries = 0; // glGetIntegerv(GL_MAJOR_VERSION)
    int integerQueries = 0;      // glGetIntegerv of any name

    // The next this many glTexImage2D calls are refused as a driver short of
    // memory refuses them: nothing is allocated and glGetError then answers
    // GL_OUT_OF_MEMORY.
    int storageRefusals = 0;
    unsigned int pendingError = 0;

    void reset() { *this = GlCallSpy(); }
};

GlCallSpy& glCallSpy();
} // namespace test
} // namespace qv
