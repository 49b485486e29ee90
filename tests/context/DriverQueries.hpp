#pragma once

#include <qova/window/ContextSettings.hpp>

#include <windows.h>

#include <GL/gl.h>

#include <vector>

namespace qv
{
namespace test
{
// What the driver says about one pixel format, asked directly through
// WGL_ARB_pixel_format (a context must be current).
struct DriverFormat
{
    int number = 0;
    int colorBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
    int samples = 0; // 0 without sample buffers
    bool accelerated = false;
    bool sRgb = false;
};

using ChooseFormatFunction = BOOL(WINAPI*)(HDC, const int*, const FLOAT*, UINT, int*, UINT*);
using FormatAttributesFunction = BOOL(WINAPI*)(HDC, int, int, UINT, const int*, int*);

inline DriverFormat describeDriverFormat(HDC deviceContext, int number)
{
    const auto query = reinterpret_cast<FormatAttributesFunction>(
        reinterpret_cast<void*>(wglGetProcAddress("wglGetPixelFormatAttribivARB")));
    // Red, green, blue, alpha, depth, stencil, acceleration, sample buffers, samples, sRGB.
    const int names[] = {0x2015, 0x2017, 0x2019, 0x201B, 0x2022, 0x2023, 0x2003, 0x2041, 0x2042, 0x20A9};
    int values[10] = {};
    DriverFormat format;
    format.number = number;
    if (!query || !query(deviceContext, number, 0, 10, names, values))
        return format;
    format.colorBits = values[0] + values[1] + values[2] + values[3];
    format.depthBits = values[4];
    format.stencilBits = values[5];
    format.accelerated = values[6] == 0x2027;
    format.samples = values[7] ? values[8] : 0;
    format.sRgb = values[9] == 1;
    return format;
}

// Every double-buffered RGBA window format that the driver offers, in its order.
inline std::vector<DriverFormat> listDriverWindowFormats(HDC deviceContext)
{
    const auto choose =
        reinterpret_cast<ChooseFormatFunction>(reinterpret_cast<void*>(wglGetProcAddress("wglChoosePixelFormatARB")));
    const int required[] = {0x2001, 1, 0x2010, 1, 0x2011, 1, 0x2013, 0x202B, 0, 0};
    std::vector<int> numbers(512); // the room the library gives the driver
    UINT count = 0;
    std::vector<DriverFormat> formats;
    if (!choose || !choose(deviceContext, required, nullptr, static_cast<UINT>(numbers.size()), numbers.data(), &count))
        return formats;
    for (UINT i = 0; i < count && i < numbers.size(); ++i)
        formats.push_back(describeDriverFormat(deviceContext, numbers[i]));
    return formats;
}

// The version of the current context as its version string gives it.
inline void readVersionString(unsigned int& major, unsigned int& minor)
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    major = version ? static_cast<unsigned int>(version[0] - '0') : 0;
    minor = version ? static_cast<unsigned int>(version[2] - '0') : 0;
}
} // namespace test
} // namespace qv
