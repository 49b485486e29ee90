#pragma once

#include <qova/graphics/Image.hpp>
#include <qova/graphics/Texture.hpp>
#include "support/HostWindow.hpp"

#include <qova/window/Window.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv
{
namespace test
{
// Whether the test runs with the extension hidden by MESA_EXTENSION_OVERRIDE.
bool extensionHidden(const std::string& name);

// The version forced by MESA_GL_VERSION_OVERRIDE, or "" when none is.
std::string glVersionOverride();

// An image of width x height whose every pixel differs from its neighbours:
// (x, y) holds (x, y, x + 2y, 255 - x - y), each modulo 256.
Image patternImage(std::uint32_t width, std::uint32_t height);

// The RGBA value of pixel (x, y) in patternImage.
std::vector<std::uint8_t> patternPixel(std::uint32_t x, std::uint32_t y);

// What OpenGL holds for a texture: its storage size and pixels, read back
// with glGetTexImage, and a few parameters.
struct TextureStorage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    int internalFormat = 0;
    int wrapS = 0;
    int wrapT = 0;
    int magFilter = 0;
    int minFilter = 0;

    const std::uint8_t* pixel(int x, int y) const { return &pixels[4 * (static_cast<std::size_t>(y) * width + x)]; }
};

// Reads a texture under a transient lock, keeping the binding as it was.
TextureStorage readTexture(const Texture& texture);

// The texture matrix and the 2D binding of the current context, read under a
// transient lock.
std::vector<float> currentTextureMatrix();
int currentTextureBinding();

// A visible host window with a child pane adopted by a qv::Window, whose
// context is current on the thread after construction.
class PaneWindow
{
public:
    PaneWindow();
    ~PaneWindow();

    PaneWindow(const PaneWindow&) = delete;
    PaneWindow& operator=(const PaneWindow&) = delete;

    Window& window() { return *m_window; }

private:
    HostWindow m_host{80, 80};
    std::unique_ptr<Window> m_window;
};
} // namespace test
} // namespace qv
