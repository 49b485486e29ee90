#pragma once

#include "support/ImportSpy.hpp"

#include <vector>

namespace qv
{
namespace test
{
// GlCallSpy.cpp replaces the import pointers of glDeleteTextures,
// glGetString, glGetIntegerv, glTexImage2D and glGetError in the test
// executable, so library and test calls alike are seen. The first three are
// recorded in callLog() with their arguments (glGetString and glGetIntegerv
// with the name asked for).
struct GlCallSpy
{
    // The next this many glTexImage2D calls are refused as a driver short of
    // memory refuses them: nothing is allocated and glGetError then answers
    // GL_OUT_OF_MEMORY.
    int storageRefusals = 0;
    unsigned int pendingError = 0;

    // Forgets the refusals and the calls logged so far.
    void reset()
    {
        *this = GlCallSpy();
        callLog().clear();
    }
};

GlCallSpy& glCallSpy();

// Every name given to glDeleteTextures, in order.
std::vector<unsigned int> deletedTextures();
} // namespace test
} // namespace qv
