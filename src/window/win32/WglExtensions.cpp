/*
 * Holds the process-wide WGL extension state, status words and function pointers, and fills it
 * from a driver's extension string. A table ties each extension name to its status word and, where
 * it has them, to the entry points to look up. loadWglExtensions fetches the string and passes it
 * to parseWglExtensions, which matches the table against it and stores the outcome. WglContext.cpp
 * tests the status words before it calls through the pointers, so a load has to come first, on a
 * thread with a current OpenGL context, because wglGetProcAddress depends on one.
 */
#include "window/win32/WglExtensions.hpp"

#include "window/GlExtensionList.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace qv
{
namespace priv
{
namespace WglStatus
{
std::int32_t EXT_swap_control = 0;
std::int32_t EXT_framebuffer_sRGB = 0;
std::int32_t ARB_framebuffer_sRGB = 0;
std::int32_t ARB_multisample = 0;
std::int32_t ARB_pixel_format = 0;
std::int32_t ARB_pbuffer = 0;
std::int32_t ARB_create_context = 0;
std::int32_t ARB_create_context_profile = 0;
} // namespace WglStatus

// Not in the table below: loadWglExtensions fetches this one by itself, because the string it
// returns is needed before the table can be matched.
WglGetExtensionsStringArbFunction wglGetExtensionsStringARB = nullptr;
WglGetSwapIntervalExtFunction wglGetSwapIntervalEXT = nullptr;
WglSwapIntervalExtFunction wglSwapIntervalEXT = nullptr;
WglChoosePixelFormatArbFunction wglChoosePixelFormatARB = nullptr;
WglGetPixelFormatAttribfvArbFunction wglGetPixelFormatAttribfvARB = nullptr;
WglGetPixelFormatAttribivArbFunction wglGetPixelFormatAttribivARB = nullptr;
WglCreatePbufferArbFunction wglCreatePbufferARB = nullptr;
WglDestroyPbufferArbFunction wglDestroyPbufferARB = nullptr;
WglGetPbufferDcArbFunction wglGetPbufferDCARB = nullptr;
WglQueryPbufferArbFunction wglQueryPbufferARB = nullptr;
WglReleasePbufferDcArbFunction wglReleasePbufferDCARB = nullptr;
WglCreateContextAttribsArbFunction wglCreateContextAttribsARB = nullptr;
} // namespace priv
} // namespace qv

namespace
{
namespace priv = qv::priv;
using priv::GlEntryPoint;
using priv::storeAddress;

// In each row the string is the name looked up and the template argument is the pointer that
// receives the address, so both must name the same function.
const GlEntryPoint swapControlEntryPoints[] = {
    {"wglGetSwapIntervalEXT", &storeAddress<priv::wglGetSwapIntervalEXT>},
    {"wglSwapIntervalEXT", &storeAddress<priv::wglSwapIntervalEXT>},
};

const GlEntryPoint pixelFormatEntryPoints[] = {
    {"wglChoosePixelFormatARB", &storeAddress<priv::wglChoosePixelFormatARB>},
    {"wglGetPixelFormatAttribfvARB", &storeAddress<priv::wglGetPixelFormatAttribfvARB>},
    {"wglGetPixelFormatAttribivARB", &storeAddress<priv::wglGetPixelFormatAttribivARB>},
};

const GlEntryPoint pbufferEntryPoints[] = {
    {"wglCreatePbufferARB", &storeAddress<priv::wglCreatePbufferARB>},
    {"wglDestroyPbufferARB", &storeAddress<priv::wglDestroyPbufferARB>},
    {"wglGetPbufferDCARB", &storeAddress<priv::wglGetPbufferDCARB>},
    {"wglQueryPbufferARB", &storeAddress<priv::wglQueryPbufferARB>},
    {"wglReleasePbufferDCARB", &storeAddress<priv::wglReleasePbufferDCARB>},
};

// WGL_ARB_create_context_profile has no list of its own, as it adds attributes to this call and no
// function.
const GlEntryPoint createContextEntryPoints[] = {
    {"wglCreateContextAttribsARB", &storeAddress<priv::wglCreateContextAttribsARB>},
};

namespace WglStatus = priv::WglStatus;
using priv::withEntryPoints;
using priv::withoutEntryPoints;

// Walked in this order.
const priv::GlExtensionRow extensionTable[] = {
    withEntryPoints("WGL_EXT_swap_control", WglStatus::EXT_swap_control, swapControlEntryPoints),
    withoutEntryPoints("WGL_EXT_framebuffer_sRGB", WglStatus::EXT_framebuffer_sRGB),
    withoutEntryPoints("WGL_ARB_framebuffer_sRGB", WglStatus::ARB_framebuffer_sRGB),
    withoutEntryPoints("WGL_ARB_multisample", WglStatus::ARB_multisample),
    withEntryPoints("WGL_ARB_pixel_format", WglStatus::ARB_pixel_format, pixelFormatEntryPoints),
    withEntryPoints("WGL_ARB_pbuffer", WglStatus::ARB_pbuffer, pbufferEntryPoints),
    withEntryPoints("WGL_ARB_create_context", WglStatus::ARB_create_context, createContextEntryPoints),
    withoutEntryPoints("WGL_ARB_create_context_profile", WglStatus::ARB_create_context_profile),
};
} // namespace

namespace qv
{
namespace priv
{
void parseWglExtensions(const char* extensions, const WglFunctionLookup& lookup)
{
    const std::vector<std::string> names = splitExtensionString(extensions);
    // Compares whole names. A substring search would find WGL_ARB_create_context inside
    // WGL_ARB_create_context_profile and report it even if the driver listed only the latter.
    const auto isOffered = [&names](const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // The search is an argument of the store, so it has covered the table before storing begins.
    storeGlExtensions(extensionTable, std::size(extensionTable),
                      findGlExtensions(extensionTable, std::size(extensionTable), isOffered, lookup));
}

// Returns 1 once an extension string was obtained and parsed, whichever extensions it lists, and 0
// when the string or the function that gives it is unavailable.
int loadWglExtensions(HDC deviceContext)
{
    // Must precede both early returns: they then leave the outcome of a pass without a string, not
    // that of an earlier load.
    parseWglExtensions(nullptr, nullptr);

    wglGetExtensionsStringARB =
        reinterpret_cast<WglGetExtensionsStringArbFunction>(GlContext::getFunction("wglGetExtensionsStringARB"));
    if (!wglGetExtensionsStringARB)
        return 0;

    const char* extensions = wglGetExtensionsStringARB(deviceContext);
    if (!extensions)
        return 0;

    parseWglExtensions(extensions, &GlContext::getFunction);
    return 1;
}
} // namespace priv
} // namespace qv
