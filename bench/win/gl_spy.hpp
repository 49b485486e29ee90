// Import spy for opengl32. Linking gl_spy.cpp into an executable replaces the
// import slots (__imp_glXxx) of every OpenGL 1.1 and WGL function with our
// own pointers, which the linker prefers to the import library's. Extension
// entry points handed out by wglGetProcAddress go through the spy as well.
//   Real:  each slot holds the driver's function, exactly as a plain import.
//   Count: each call goes through a thunk that counts it and jumps to the driver.
//   Noop:  every gl* function does nothing and returns 0 (wgl* stay real).
// The pixel-format functions are timed in every mode.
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

struct PixelFormatTimes
{
    double chooseArbSeconds = 0;  // wglChoosePixelFormatARB
    unsigned chooseArbCalls = 0;
    unsigned lastArbCount = 0;    // formats returned by the last call
    double attribSeconds = 0;     // wglGetPixelFormatAttribivARB
    unsigned attribCalls = 0;
    double describeSeconds = 0;   // DescribePixelFormat
    unsigned describeCalls = 0;
    int lastDescribeResult = 0;   // the number of formats of the device context
    double classicSeconds = 0;    // ChoosePixelFormat
    unsigned classicCalls = 0;
};
PixelFormatTimes& pixelFormatTimes();
} // namespace spy
} // namespace qvb
