#include "window/win32/WglExtensions.hpp"

#include <cstring>
#include <type_traits>

namespace qv
{
namespace priv
{
namespace WglStatus
{
int EXT_swap_control = 0;
int EXT_framebuffer_sRGB = 0;
int ARB_framebuffer_sRGB = 0;
int ARB_multisample = 0;
int ARB_pixel_format = 0;
int ARB_pbuffer = 0;
int ARB_create_context = 0;
int ARB_create_context_profile = 0;
} // namespace WglStatus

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
using qv::priv::GlContext;

struct EntryPoint
{
    const char* name;
    void (*store)(GlContext::GlFunctionPointer address);
};

// Stores an address into one typed entry-point pointer.
template <auto& pointer>
void storeAddress(GlContext::GlFunctionPointer address)
{
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(address);
}

namespace priv = qv::priv;

const EntryPoint swapControlEntryPoints[] = {
    {"wglGetSwapIntervalEXT", &storeAddress<priv::wglGetSwapIntervalEXT>},
    {"wglSwapIntervalEXT", &storeAddress<priv::wglSwapIntervalEXT>},
};

const EntryPoint pixelFormatEntryPoints[] = {
    {"wglChoosePixelFormatARB", &storeAddress<priv::wglChoosePixelFormatARB>},
    {"wglGetPixelFormatAttribfvARB", &storeAddress<priv::wglGetPixelFormatAttribfvARB>},
    {"wglGetPixelFormatAttribivARB", &storeAddress<priv::wglGetPixelFormatAttribivARB>},
};

const EntryPoint pbufferEntryPoints[] = {
    {"wglCreatePbufferARB", &storeAddress<priv::wglCreatePbufferARB>},
    {"wglDestroyPbufferARB", &storeAddress<priv::wglDestroyPbufferARB>},
    {"wglGetPbufferDCARB", &storeAddress<priv::wglGetPbufferDCARB>},
    {"wglQueryPbufferARB", &storeAddress<priv::wglQueryPbufferARB>},
    {"wglReleasePbufferDCARB", &storeAddress<priv::wglReleasePbufferDCARB>},
};

const EntryPoint createContextEntryPoints[] = {
    {"wglCreateContextAttribsARB", &storeAddress<priv::wglCreateContextAttribsARB>},
};

struct Extension
{
    const char* name;
    int* status;
    const EntryPoint* entryPoints; // null when the extension adds no function
    std::size_t entryPointCount;
};

template <std::size_t count>
Extension withEntryPoints(const char* name, int* status, const EntryPoint (&entryPoints)[count])
{
    return {name, status, entryPoints, count};
}

// The order of matching.
const Extension extensionTable[] = {
    withEntryPoints("WGL_EXT_swap_control", &priv::WglStatus::EXT_swap_control, swapControlEntryPoints),
    {"WGL_EXT_framebuffer_sRGB", &priv::WglStatus::EXT_framebuffer_sRGB, nullptr, 0},
    {"WGL_ARB_framebuffer_sRGB", &priv::WglStatus::ARB_framebuffer_sRGB, nullptr, 0},
    {"WGL_ARB_multisample", &priv::WglStatus::ARB_multisample, nullptr, 0},
    withEntryPoints("WGL_ARB_pixel_format", &priv::WglStatus::ARB_pixel_format, pixelFormatEntryPoints),
    withEntryPoints("WGL_ARB_pbuffer", &priv::WglStatus::ARB_pbuffer, pbufferEntryPoints),
    withEntryPoints("WGL_ARB_create_context", &priv::WglStatus::ARB_create_context, createContextEntryPoints),
    {"WGL_ARB_create_context_profile", &priv::WglStatus::ARB_create_context_profile, nullptr, 0},
};

// Resolves every entry point of an extension; returns how many are missing.
int resolveEntryPoints(const Extension& extension, const priv::WglFunctionLookup& lookup)
{
    int missing = 0;
    for (std::size_t i = 0; i < extension.entryPointCount; ++i)
    {
        const GlContext::GlFunctionPointer address = lookup(extension.entryPoints[i].name);
        extension.entryPoints[i].store(address);
        if (!address)
            ++missing;
    }
    return missing;
}

// Marks the first table row whose name equals the piece [begin, end).
void processPiece(const char* begin, const char* end, const priv::WglFunctionLookup& lookup)
{
    const std::size_t length = static_cast<std::size_t>(end - begin);
    for (const Extension& extension : extensionTable)
    {
        if (std::strlen(extension.name) == length && std::memcmp(extension.name, begin, length) == 0)
        {
            *extension.status = 1 + resolveEntryPoints(extension, lookup);
            return;
        }
    }
}
} // namespace

namespace qv
{
namespace priv
{
void parseWglExtensions(const char* extensions, const WglFunctionLookup& lookup)
{
    for (const Extension& extension : extensionTable)
        *extension.status = 0;
    if (!extensions)
        return;

    const char* pieceBegin = extensions;
    for (const char* c = extensions;; ++c)
    {
        if (*c != ' ' && *c != '\0')
            continue;
        processPiece(pieceBegin, c, lookup);
        if (*c == '\0')
            break;
        pieceBegin = c + 1;
    }
}

int loadWglExtensions(HDC deviceContext)
{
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
