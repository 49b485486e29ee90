/*
 * Shared helpers for the OpenGL tests: they read the forced environment, build pictures with known
 * pixels and read back what the driver holds. patternImage and patternPixel share one formula, so
 * a test can compute the pixel it expects without keeping the image. The readers take a
 * TransientContextLock, so they work with or without a window's context current.
 */
#include "GlTestSupport.hpp"

#include "graphics/GlHeaders.hpp"

#include <qova/window/TransientContextLock.hpp>

#include <cstdlib>
#include <sstream>

namespace qv
{
namespace test
{
bool extensionHidden(const std::string& name)
{
    const char* overrides = std::getenv("MESA_EXTENSION_OVERRIDE");
    std::istringstream words(overrides ? overrides : "");
    std::string word;
    // Only a whole word "-NAME" hides an extension, so a longer name that merely starts with this
    // one does not count.
    while (words >> word)
        if (word == "-" + name)
            return true;
    return false;
}

std::string glVersionOverride()
{
    const char* version = std::getenv("MESA_GL_VERSION_OVERRIDE");
    return version ? version : "";
}

std::vector<std::uint8_t> patternPixel(std::uint32_t x, std::uint32_t y)
{
    // The casts keep the low eight bits: (299, 399) gives 43, 143, 73 and 69, the last from 255 -
    // 698 wrapping around as unsigned.
    return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x + 2 * y),
            static_cast<std::uint8_t>(255 - x - y)};
}

Image patternImage(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint8_t channel : patternPixel(x, y))
                pixels.push_back(channel);
    Image image;
    image.create(width, height, pixels.data());
    return image;
}

TextureStorage readTexture(const Texture& texture)
{
    TextureStorage storage;
    TransientContextLock lock;
    GLint saved = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved);
    glBindTexture(GL_TEXTURE_2D, texture.getNativeHandle());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &storage.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &storage.height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &storage.internalFormat);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &storage.wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &storage.wrapT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &storage.magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &storage.minFilter);
    storage.pixels.resize(4 * static_cast<std::size_t>(storage.width) * static_cast<std::size_t>(storage.height));
    // A texture without storage reports size 0, and the read is skipped.
    if (!storage.pixels.empty())
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, storage.pixels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved));
    return storage;
}

std::vector<float> currentTextureMatrix()
{
    TransientContextLock lock;
    std::vector<float> matrix(16);
    glGetFloatv(GL_TEXTURE_MATRIX, matrix.data());
    return matrix;
}

int currentTextureBinding()
{
    TransientContextLock lock;
    GLint binding = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    return binding;
}

PaneWindow::PaneWindow()
{
    m_window = std::make_unique<Window>();
    m_window->create(m_host.addPane(8, 8, 64, 64));
    m_window->setActive(true);
}

PaneWindow::~PaneWindow()
{
    // The window goes before m_host, which owns the pane it adopted.
    m_window.reset();
}
} // namespace test
} // namespace qv
