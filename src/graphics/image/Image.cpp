#include <qova/graphics/Image.hpp>

#include "graphics/image/ImageLoader.hpp"
#include "graphics/image/ImageWriter.hpp"
#include "graphics/image/win32/FileWriteImpl.hpp"

#include <qova/system/Err.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace qv
{
namespace
{
// The pixel limit of every load. Atomic, not under a lock: a load reads it
// once or twice and any value set meanwhile is as good as the last.
std::atomic<std::uint64_t> maxPixels(std::uint64_t(1) << 28);
// Whether loads turn photos upright; atomic for the same reason.
std::atomic<bool> appliesOrientation(false);
} // namespace

bool Image::getAppliesOrientation()
{
    return appliesOrientation.load(std::memory_order_relaxed);
}

void Image::setAppliesOrientation(bool applies)
{
    appliesOrientation.store(applies, std::memory_order_relaxed);
}

std::uint64_t Image::getMaxPixels()
{
    return maxPixels.load(std::memory_order_relaxed);
}

void Image::setMaxPixels(std::uint64_t limit)
{
    maxPixels.store(limit, std::memory_order_relaxed);
}

Image::Image() : m_pixels(nullptr, &std::free)
{
}

Image::~Image() = default;

Image::Image(const Image& other) : Image()
{
    if (other.m_pixels)
        create(other.m_size.x, other.m_size.y, other.m_pixels.get());
    else
        m_size = other.m_size;
}

Image& Image::operator=(const Image& other)
{
    Image copy(other);
    std::swap(m_size, copy.m_size);
    std::swap(m_pixels, copy.m_pixels);
    return *this;
}

Image::Image(Image&& other) noexcept : m_size(other.m_size), m_pixels(std::move(other.m_pixels))
{
    other.m_size = Vector2u();
}

Image& Image::operator=(Image&& other) noexcept
{
    if (this != &other)
    {
        m_size = other.m_size;
        m_pixels = std::move(other.m_pixels);
        other.m_size = Vector2u();
    }
    return *this;
}

void Image::create(std::uint32_t width, std::uint32_t height, const Color& color)
{
    if (!allocate(width, height))
        return;

    const std::uint8_t rgba[4] = {color.r, color.g, color.b, color.a};
    const std::size_t byteCount = getByteCount();
    for (std::size_t offset = 0; offset < byteCount; offset += 4)
        std::memcpy(m_pixels.get() + offset, rgba, 4);
}

void Image::create(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels)
{
    if (!pixels)
        width = height = 0;
    // The source may lie inside the present pixels: they stay until copied.
    const PixelBuffer previous = std::move(m_pixels);
    if (allocate(width, height) && m_pixels)
        std::memcpy(m_pixels.get(), pixels, getByteCount());
}

bool Image::loadFromFile(const std::string& path)
{
    return priv::ImageLoader::instance().loadImageFromFile(path, m_pixels, m_size);
}

bool Image::loadFromMemory(const void* data, std::size_t size)
{
    return priv::ImageLoader::instance().loadImageFromMemory(data, size, m_pixels, m_size);
}

// The file's bytes, or the reason there are none.
bool Image::encode(priv::SaveFormat format, std::vector<std::uint8_t>& file, std::string& reason) const
{
    if (!m_pixels)
        reason = "The image is empty";
    else
        priv::encodeImage(format, m_size.x, m_size.y, m_pixels.get(), file, reason);
    return reason.empty();
}

bool Image::saveToFile(const std::string& utf8Path) const
{
    std::vector<std::uint8_t> file;
    std::string reason;
    const priv::SaveFormat format = priv::saveFormatOfPath(utf8Path);
    if (format == priv::SaveFormat::Unknown)
        reason = "Unknown file extension (use .png, .bmp, .tga, .jpg or .jpeg)";
    else if (encode(format, file, reason))
        priv::writeFileImpl(utf8Path, file, reason);
    if (reason.empty())
        return true;
    err() << "Failed to save image \"" << utf8Path << "\". Reason: " << reason << std::endl;
    return false;
}

std::vector<std::uint8_t> Image::saveToMemory(const std::string& format) const
{
    std::vector<std::uint8_t> file;
    std::string reason;
    const priv::SaveFormat named = priv::saveFormatNamed(format);
    if (named == priv::SaveFormat::Unknown)
        reason = "Unknown format \"" + format + "\" (use png, bmp, tga, jpg or jpeg)";
    else
        encode(named, file, reason);
    if (!reason.empty())
        err() << "Failed to save image to memory. Reason: " << reason << std::endl;
    return file;
}

const std::uint8_t* Image::getPixels() const
{
    if (!m_pixels)
    {
        err() << "Trying to access the pixels of an empty image" << std::endl;
        return nullptr;
    }
    return m_pixels.get();
}

std::size_t Image::getByteCount() const
{
    return m_pixels ? static_cast<std::size_t>(m_size.x) * m_size.y * 4 : 0;
}

// Sizes the pixel array for width x height, or empties the image when either
// is 0 or the array cannot be had. The byte count is computed in 64 bits and
// checked, since 4 x width x height can exceed even that.
bool Image::allocate(std::uint32_t width, std::uint32_t height)
{
    m_pixels = PixelBuffer(nullptr, &std::free);
    m_size = Vector2u();
    if (width == 0 || height == 0)
        return true;

    const std::uint64_t pixelCount = static_cast<std::uint64_t>(width) * height;
    if (pixelCount <= std::numeric_limits<std::size_t>::max() / 4)
        m_pixels.reset(static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(pixelCount * 4))));
    if (!m_pixels)
    {
        err() << "Failed to create image, its size is too high (" << width << "x" << height << ")" << std::endl;
        return false;
    }

    m_size = Vector2u(width, height);
    return true;
}
} // namespace qv
