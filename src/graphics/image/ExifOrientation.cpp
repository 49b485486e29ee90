#include "graphics/image/ExifOrientation.hpp"

#include <cstring>
#include <utility>

namespace qv
{
namespace priv
{
namespace
{
// The Exif block of a JPEG: the first APP1 segment that starts "Exif\0\0",
// as a view of its TIFF data; empty when there is none before the first scan.
ImageBytes exifBlock(ImageBytes file)
{
    static const std::uint8_t none = 0;
    ImageBytes block(&none, 0);
    ByteReader in(file);
    if (in.next() != 0xFF || in.next() != 0xD8)
        return block;
    while (in.remaining() >= 4)
    {
        if (in.next() != 0xFF)
            return block;
        std::uint32_t marker = in.next();
        while (marker == 0xFF && !in.atEnd()) // fill bytes before a marker
            marker = in.next();
        if (marker == 0xDA || marker == 0xD9)
            return block; // the first scan, or the end
        const std::uint32_t length = in.next16be();
        if (length < 2 || length - 2 > in.remaining())
            return block;
        const std::uint8_t* data = file.data + in.position();
        if (marker == 0xE1 && length >= 2 + 6 && std::memcmp(data, "Exif\0\0", 6) == 0)
            return ImageBytes(data + 6, length - 2 - 6);
        in.skip(length - 2);
    }
    return block;
}

// Reads TIFF numbers in the block's byte order.
struct TiffReader
{
    ImageBytes block;
    bool bigEndian;

    std::uint32_t at16(std::uint64_t offset) const
    {
        if (offset + 2 > block.size)
            return 0;
        const std::uint8_t* p = block.data + offset;
        return bigEndian ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
    }

    std::uint32_t at32(std::uint64_t offset) const
    {
        const std::uint32_t first = at16(offset), second = at16(offset + 2);
        return bigEndian ? (first << 16) | second : (second << 16) | first;
    }
};
} // namespace

int jpegExifOrientation(ImageBytes file)
{
    const ImageBytes block = exifBlock(file);
    if (block.size < 8)
        return 1;
    const bool little = block.data[0] == 'I' && block.data[1] == 'I';
    const bool big = block.data[0] == 'M' && block.data[1] == 'M';
    const TiffReader tiff{block, big};
    if ((!little && !big) || tiff.at16(2) != 42)
        return 1;
    // The first directory: a count, then 12-byte entries (tag, type, count,
    // value); entries past the block are not read.
    const std::uint64_t directory = tiff.at32(4);
    const std::uint64_t entries = tiff.at16(directory);
    for (std::uint64_t i = 0; i < entries && directory + 2 + 12 * (i + 1) <= block.size; ++i)
    {
        const std::uint64_t entry = directory + 2 + 12 * i;
        if (tiff.at16(entry) != 0x0112)
            continue;
        const std::uint32_t value = tiff.at16(entry + 8);
        const bool aShort = tiff.at16(entry + 2) == 3 && tiff.at32(entry + 4) == 1;
        return aShort && value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

bool applyOrientation(int orientation, std::uint32_t& width, std::uint32_t& height,
                      std::unique_ptr<std::uint8_t, void (*)(void*)>& pixels)
{
    if (orientation < 2 || orientation > 8 || !pixels)
        return true;
    const std::uint64_t w = width, h = height;
    const bool swapped = orientation >= 5;
    const std::uint64_t outWidth = swapped ? h : w;
    const std::uint64_t outHeight = swapped ? w : h;
    std::unique_ptr<std::uint8_t, void (*)(void*)> turned(
        static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(4 * w * h))), &std::free);
    if (!turned)
        return false;
    const std::uint8_t* from = pixels.get();
    std::uint8_t* to = turned.get();
    for (std::uint64_t y = 0; y < outHeight; ++y)
        for (std::uint64_t x = 0; x < outWidth; ++x)
        {
            // The stored pixel that shows at (x, y).
            std::uint64_t sx = x, sy = y;
            switch (orientation)
            {
                case 2: sx = w - 1 - x; break;
                case 3: sx = w - 1 - x; sy = h - 1 - y; break;
                case 4: sy = h - 1 - y; break;
                case 5: sx = y; sy = x; break;
                case 6: sx = y; sy = h - 1 - x; break;
                case 7: sx = w - 1 - y; sy = h - 1 - x; break;
                default: sx = w - 1 - y; sy = x; break; // 8
            }
            std::memcpy(to + 4 * (y * outWidth + x), from + 4 * (sy * w + sx), 4);
        }
    pixels = std::move(turned);
    width = static_cast<std::uint32_t>(outWidth);
    height = static_cast<std::uint32_t>(outHeight);
    return true;
}
} // namespace priv
} // namespace qv
