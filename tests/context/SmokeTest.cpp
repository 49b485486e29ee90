/*
 * Creates one context through GlContext::create and prints what it reports: its settings, the
 * driver's strings, the WGL status values and one extension check. It holds no expectations, so
 * its result is the printed text. The queries after create take no context argument and act on
 * whatever context is current on this thread.
 */
#include "window/GlContext.hpp"
#include "window/win32/WglContext.hpp"
#include <qova/window/GlResource.hpp>
#include <qova/window/TransientContextLock.hpp>
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <cstdio>

namespace {
struct Resource : qv::GlResource {};
}

TEST(Smoke, Driver)
{
    Resource resource;
    qv::priv::GlContext* context = qv::priv::GlContext::create();
    std::printf("settings %u.%u flags %u depth %u stencil %u aa %u srgb %d\n", context->getSettings().majorVersion,
        context->getSettings().minorVersion, context->getSettings().attributeFlags, context->getSettings().depthBits,
        context->getSettings().stencilBits, context->getSettings().antialiasingLevel, context->getSettings().sRgbCapable);
    std::printf("GL %s | %s | %s\n", glGetString(GL_VERSION), glGetString(GL_VENDOR), glGetString(GL_RENDERER));
    // Null unless create left a context current on this thread.
    HDC dc = wglGetCurrentDC();
    std::printf("WGL: %s\n", qv::priv::wglGetExtensionsStringARB(dc));
    std::printf("status pf %d pb %d cc %d ccp %d ms %d swap %d srgbE %d srgbA %d\n", qv::priv::WglStatus::ARB_pixel_format,
      qv::priv::WglStatus::ARB_pbuffer, qv::priv::WglStatus::ARB_create_context, qv::priv::WglStatus::ARB_create_context_profile,
      qv::priv::WglStatus::ARB_multisample, qv::priv::WglStatus::EXT_swap_control, qv::priv::WglStatus::EXT_framebuffer_sRGB, qv::priv::WglStatus::ARB_framebuffer_sRGB);
    std::printf("ext available GL_ARB_texture_non_power_of_two %d\n", qv::priv::GlContext::isExtensionAvailable("GL_ARB_texture_non_power_of_two"));
    // With a null descriptor the call fills nothing in and returns the highest pixel format index.
    std::printf("describe count %d\n", DescribePixelFormat(dc, 1, 0, nullptr));
    delete context;
}
