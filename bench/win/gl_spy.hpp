// Import spy for opengl32. Linking gl_spy.cpp into an executable replaces the
// import slots (__imp_glXxx) of every OpenGL 1.1 and WGL function with our
// own pointers, which the linker prefers to the import library's. Extension
// entry points handed out by wglGetProcAddress go through the spy as well.
//   Real:  each slot holds the driver's function, exactly as a plain import.
//   Count: each call goes through a thunk that counts it and jumps to the driver.
//   Noop:  every gl* function does nothing and returns 0 (wgl* stay real).
// A few platform functions (pixel formats, context creation, joysticks) are
// also timed, in every mode.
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

// Platform calls timed in every mode: time spent inside each, and calls.
struct Timing
{
    std::string name;
    unsigned calls;
    double seconds;
};
std::vector<Timing> timings(); // those called since the last reset
void resetTimings();
unsigned lastChoosePixelFormatArbCount(); // formats returned by the last wglChoosePixelFormatARB
} // namespace spy
} // namespace qvb
