#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/Color.hpp>
#include <qova/system/Vector2.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv
{
namespace priv
{
class ImageLoader;
enum class SaveFormat;
} // namespace priv

/// A picture in memory: 8-bit RGBA pixels, rows top to bottom, packed.
class QOVA_GRAPHICS_API Image
{
public:
    /// An empty image: size (0, 0), no pixels.
    Image();
    ~Image();

    /// A copy of other's size and pixels.
    Image(const Image& other);
    /// Replaces size and pixels by a copy of other's.
    Image& operator=(const Image& other);
    /// Takes other's pixels without copying them; other is left empty, size
    /// (0, 0).
    Image(Image&& other) noexcept;
    /// Takes other's pixels without copying them; other is left empty, size
    /// (0, 0). The pixels held before are released.
    Image& operator=(Image&& other) noexcept;

    /// Every pixel set to color. A zero dimension gives an empty image.
    void create(std::uint32_t width, std::uint32_t height, const Color& color = Color(0, 0, 0));
    /// Copies width x height x 4 bytes, which may lie inside this image's own
    /// pixels; null pixels give an empty image.
    void create(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels);

    /// Decodes a JPEG, PNG, BMP, TGA, PSD, GIF, HDR, PIC or PNM file into RGBA
    /// pixels. The path is UTF-8, or in the ANSI code page when it is not valid
    /// UTF-8. On failure writes a line on err() and returns false; the size
    /// stays and the pixels go.
    bool loadFromFile(const std::string& path);
    /// Decodes an image file's bytes in memory (size bytes from data), with the
    /// checks and results of loadFromFile; null data or a zero size is refused
    /// with a line on err().
    bool loadFromMemory(const void* data, std::size_t size);

    /// Writes the image as a PNG, BMP, TGA or JPEG file, chosen by the
    /// path's extension (.png, .bmp, .tga, .jpg or .jpeg, in any case). The
    /// path is UTF-8, or in the ANSI code page when it is not valid UTF-8. The
    /// file is written beside its place first and then replaces it in one
    /// step, so a failed save leaves no partial file and an existing file as
    /// it was. PNG, BMP and TGA keep every pixel and its alpha exactly; JPEG
    /// (quality 90, chroma halved each way) drops alpha, and a smooth picture
    /// comes back within about one level per channel on average. On
    /// failure (an unknown extension, an empty image, a side above 65535
    /// pixels for TGA or JPEG, which store 16 bits, a file that cannot be
    /// written) writes a line on err() and returns false.
    bool saveToFile(const std::string& utf8Path) const;
    /// The bytes of the file saveToFile would write, for the format named
    /// "png", "bmp", "tga", "jpg" or "jpeg" (in any case); empty, with a line
    /// on err(), for an unknown format or an empty image.
    std::vector<std::uint8_t> saveToMemory(const std::string& format) const;
    /// The most pixels (width x height) a loaded image may have; larger
    /// pictures are refused before they are decoded, with a line on err().
    /// A picture with a side of 0 counts as a square of its other side (its
    /// decoder still walks that side). Process-wide, for every thread's
    /// loads; 2^28 (16384 x 16384) by default.
    static std::uint64_t getMaxPixels();
    /// Sets the limit of getMaxPixels(), safe to call from any thread; loads
    /// already under way keep the limit they started with.
    static void setMaxPixels(std::uint64_t maxPixels);

    /// Whether loads turn a JPEG upright as its Exif orientation (1 to 8)
    /// asks: mirrored, turned a half or a quarter turn, or transposed, with
    /// width and height swapped for the quarter turns. A missing or
    /// malformed Exif block leaves the picture as stored. Process-wide, for
    /// loads that start afterwards, safe to call from any thread; off by
    /// default, so that pixels come as the file stores them.
    static bool getAppliesOrientation();
    /// Sets what getAppliesOrientation() returns.
    static void setAppliesOrientation(bool applies);

    /// Width and height in pixels.
    Vector2u getSize() const { return m_size; }

    /// The first byte of the pixels, or null (with a line on err()) when empty.
    const std::uint8_t* getPixels() const;

private:
    friend class priv::ImageLoader;

    // Pixel storage with the function that releases it: the loader hands over
    // the decoder's own buffer, so a loaded picture is never copied.
    using PixelBuffer = std::unique_ptr<std::uint8_t, void (*)(void*)>;

    bool allocate(std::uint32_t width, std::uint32_t height);
    bool encode(priv::SaveFormat format, std::vector<std::uint8_t>& file, std::string& reason) const;
    std::size_t getByteCount() const;

    Vector2u m_size;
    PixelBuffer m_pixels;
};
} // namespace qv
