#pragma once

#include "window/GlContext.hpp"
#include "window/GlExtensionTable.hpp"

#include <windows.h>

#include <cstdint>

namespace qv
{
namespace priv
{
DECLARE_HANDLE(HPBUFFERARB);

// Entry-point types, as the WGL extension specifications define them.
using WglGetExtensionsStringArbFunction = const char*(WINAPI*)(HDC deviceContext);
using WglGetSwapIntervalExtFunction = int(WINAPI*)();
using WglSwapIntervalExtFunction = BOOL(WINAPI*)(int interval);
using WglChoosePixelFormatArbFunction = BOOL(WINAPI*)(HDC deviceContext, const int* integerAttributes,
                                                      const FLOAT* floatAttributes, UINT maxFormats, int* formats,
                                                      UINT* formatCount);
using WglGetPixelFormatAttribfvArbFunction = BOOL(WINAPI*)(HDC deviceContext, int pixelFormat, int layerPlane,
                                                           UINT attributeCount, const int* attributes, FLOAT* values);
using WglGetPixelFormatAttribivArbFunction = BOOL(WINAPI*)(HDC deviceContext, int pixelFormat, int layerPlane,
                                                           UINT attributeCount, const int* attributes, int* values);
using WglCreatePbufferArbFunction = HPBUFFERARB(WINAPI*)(HDC deviceContext, int pixelFormat, int width, int height,
                                                         const int* attributes);
using WglDestroyPbufferArbFunction = BOOL(WINAPI*)(HPBUFFERARB pbuffer);
using WglGetPbufferDcArbFunction = HDC(WINAPI*)(HPBUFFERARB pbuffer);
using WglQueryPbufferArbFunction = BOOL(WINAPI*)(HPBUFFERARB pbuffer, int attribute, int* value);
using WglReleasePbufferDcArbFunction = int(WINAPI*)(HPBUFFERARB pbuffer, HDC deviceContext);
using WglCreateContextAttribsArbFunction = HGLRC(WINAPI*)(HDC deviceContext, HGLRC sharedContext,
                                                          const int* attributes);

// One status word per extension: 0 not advertised, 1 advertised with every
// entry point resolved, 1 + k when k entry points are missing. An extension
// counts as present only when its word is exactly 1.
namespace WglStatus
{
extern std::int32_t EXT_swap_control;
extern std::int32_t EXT_framebuffer_sRGB;
extern std::int32_t ARB_framebuffer_sRGB;
extern std::int32_t ARB_multisample;
extern std::int32_t ARB_pixel_format;
extern std::int32_t ARB_pbuffer;
extern std::int32_t ARB_create_context;
extern std::int32_t ARB_create_context_profile;
} // namespace WglStatus

inline bool isWglExtensionPresent(std::int32_t status)
{
    return status == 1;
}

// Entry points, null until resolved; they keep their last value when the
// loader runs again.
extern WglGetExtensionsStringArbFunction wglGetExtensionsStringARB;
extern WglGetSwapIntervalExtFunction wglGetSwapIntervalEXT;
extern WglSwapIntervalExtFunction wglSwapIntervalEXT;
extern WglChoosePixelFormatArbFunction wglChoosePixelFormatARB;
extern WglGetPixelFormatAttribfvArbFunction wglGetPixelFormatAttribfvARB;
extern WglGetPixelFormatAttribivArbFunction wglGetPixelFormatAttribivARB;
extern WglCreatePbufferArbFunction wglCreatePbufferARB;
extern WglDestroyPbufferArbFunction wglDestroyPbufferARB;
extern WglGetPbufferDcArbFunction wglGetPbufferDCARB;
extern WglQueryPbufferArbFunction wglQueryPbufferARB;
extern WglReleasePbufferDcArbFunction wglReleasePbufferDCARB;
extern WglCreateContextAttribsArbFunction wglCreateContextAttribsARB;

using WglFunctionLookup = GlFunctionLookup;

// Resets the status words, then sets them (and resolves entry points through
// lookup) from a space-separated extension string. A null string leaves every
// extension absent.
void parseWglExtensions(const char* extensions, const WglFunctionLookup& lookup);

// Loads the extensions of deviceContext through GlContext::getFunction; a
// context must be current. Returns 0 when wglGetExtensionsStringARB is
// unavailable or gives no string, 1 otherwise.
int loadWglExtensions(HDC deviceContext);
} // namespace priv
} // namespace qv
