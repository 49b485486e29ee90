// Import spy for opengl32. Linking gl_spy.cpp into an executable replaces the
// import slots (__imp_glXxx) of every OpenGL 1.1 and WGL function with our
// own pointers, which the linker prefers to the import library's. Extension
// entry points handed out by wglGetProcAddress go through the spy as well.
//   Real:  each slot holds the driver's function, exactly as a plain import.
//   Count: each call goes through a thunk that counts it and jumps to the driver.
//   Noop:  every gl* function does nothing and returns 0 (wgl* stay real).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qvb
{
namespace spy
{
enum class Mode
{
    Real,
    Count,
    Noop
};

void setMode(Mode mode);
Mode mode();
void resetCounts();
// Functions called since the last reset, with their counts.
std::vector<std::pair<std::string, std::uint64_t>> counts();
std::uint64_t totalGlCalls(); // gl* functions only
std::uint64_t totalWglCalls();

// The calls since the last reset as "glDrawArrays x999 ...", each count divided by per.
std::string describeCounts(double per = 1);

// What a piece of code calls: every call counted while body runs.
struct Counted
{
    std::uint64_t gl;
    std::uint64_t wgl;
    std::string calls;
};

template <typename Body>
Counted count(Body&& body, double per = 1)
{
    resetCounts();
    setMode(Mode::Count);
    body();
    setMode(Mode::Real);
    return Counted{totalGlCalls(), totalWglCalls(), describeCounts(per)};
}
} // namespace spy
} // namespace qvb
