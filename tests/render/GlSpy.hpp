#pragma once

#include <qova/graphics/Vertex.hpp>

#include <array>
#include <string>
#include <vector>

namespace qv
{
namespace test
{
// One OpenGL or WGL call made by the library, with its numeric arguments.
struct GlCall
{
    std::string name;
    std::vector<double> args;
};

// One glDrawArrays call with the vertices it read through the vertex pointer.
struct GlDraw
{
    unsigned int mode = 0;
    std::vector<Vertex> vertices;
};

// Records the calls that reach opengl32 through the import pointers defined
// in GlSpy.cpp (which the linker prefers to the import library's), and the
// extension entry points once installExtensionSpies() has wrapped them.
struct GlSpy
{
    std::vector<GlCall> calls;
    std::vector<std::array<float, 16>> matrices; // one per glLoadMatrixf
    std::vector<GlDraw> draws;
    const void* vertexPointer = nullptr;

    void reset();
    std::vector<std::string> names() const;
    int count(const std::string& name) const;
    // The calls named name, in order.
    std::vector<GlCall> named(const std::string& name) const;
};

GlSpy& glSpy();

// Wraps the extension entry points that the loader resolved; call it once the
// loader has run. Entry points that are null stay null.
void installExtensionSpies();

std::array<float, 16> matrixOf(const float* matrix);
} // namespace test
} // namespace qv
