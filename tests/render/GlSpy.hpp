#pragma once

#include <qova/graphics/Vertex.hpp>

#include "support/ImportSpy.hpp"

#include <array>
#include <string>
#include <vector>

namespace qv
{
namespace test
{
// One OpenGL or WGL call made by the library, with its numeric arguments.
using GlCall = SpiedCall;

// One glDrawArrays call with the vertices it read through the vertex pointer.
struct GlDraw
{
    unsigned int mode = 0;
    std::vector<Vertex> vertices;
};

// Records the calls that reach opengl32 through the import spies of
// GlSpy.cpp, and the extension entry points once installExtensionSpies() has
// wrapped them. The render executables log here, beside what the draws read,
// so that one reset() forgets both.
struct GlSpy : CallLog
{
    std::vector<std::array<float, 16>> matrices; // one per glLoadMatrixf
    std::vector<GlDraw> draws;
    const void* vertexPointer = nullptr;

    void reset();
};

GlSpy& glSpy();

// Wraps the extension entry points that the loader resolved; call it once the
// loader has run. Entry points that are null stay null.
void installExtensionSpies();

std::array<float, 16> matrixOf(const float* matrix);
} // namespace test
} // namespace qv
