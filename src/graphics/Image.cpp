#include <qova/graphics/Image.hpp>

#include "graphics/ImageLoader.hpp"

#include <qova/system/Err.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace qv
{
Image::Image() = default;

Image::~Image() = default;

void Image::create(std::uint32_t width, std::uint32_t height, const Color& color)
{
    if (!allocate(width, height))
        return;

    const std::uint8_t rgba[4] = {color.r, color.g, color.b, color.a};
    for (std::size_t offset = 0; offset < m_pixels.size(); offset += 4)
        std::memcpy(&m_pixels[offset], rgba, 4);
}

void Image::create(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels)
{
    if (!pixels)
        width = height = 0;
    if (allocate(width, height) && !m_pixels.empty())
        std::memcpy(m_pixels.data(), pixels, m_pixels.size());
}

bool Image::loadFromFile(const std::string& path)
{
    return priv::ImageLoader::instance().loadImageFromFile(path, m_pixels, m_size);
}

const std::uint8_t* Image::getPixels() const
{
    if (m_pixels.empty())
    {
        err() << "Trying to access the pixels of an empty image" << std::endl;
        return nullptr;
    }
    return m_pixels.data();
}

// Sizes the pixel array for width x height, or empties the image when either
// is 0 or the array cannot be had. The byte count is computed in 64 bits and
// checked, since 4 x width x height can exceed even that.
bool Image::allocate(std::uint32_t width, std::uint32_t height)
{
    m_pixels.clear();
    m_size = Vector2u();
    if (width == 0 || height == 0)
        return true;

    const std::uint64_t pixelCount = static_cast<std::uint64_t>(width) * height;
    const std::uint64_t limit = std::min<std::uint64_t>(m_pixels.max_size(), std::numeric_limits<std::size_t>::max());
    bool allocated = pixelCount <= limit / 4;
    if (allocated)
    {
        try
        {
            m_pixels.resize(static_cast<std::size_t>(pixelCount * 4));
        }
        catch (const std::bad_alloc&)
        {
            allocated = false;
        }
    }
    if (!allocated)
    {
        err() << "Failed to create image, its size is too high (" << width << "x" << height << ")" << std::endl;
        return false;
    }

    m_size = Vector2u(width, height);
    return true;
}
} // namespace qv
