#include "graphics/image/BmpFile.hpp"

#include "graphics/image/ImageFileChecks.hpp"

#include <cstring>

namespace qv
{
namespace priv
{
namespace
{
const std::size_t fileHeaderSize = 14;
// The decoder refuses any side above this.
const std::uint64_t maximumDimension = 1 << 24;

struct Header
{
    std::uint32_t offset = 0; // of the pixels
    std::uint32_t size = 0;   // of the information header
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
};

bool readHeader(ImageBytes file, Header& header)
{
    ByteReader in(file);
    if (file.size < fileHeaderSize + 16 || in.next() != 'B' || in.next() != 'M')
        return false;
    in.skip(8);
    header.offset = in.next32();
    header.size = in.next32();
    if (header.size == 12)
    {
        header.width = in.next16();
        header.height = in.next16();
        in.skip(2);
        header.bitsPerPixel = in.next16();
        return true;
    }
    if (header.size != 40 && header.size != 56 && header.size != 108 && header.size != 124)
        return false;
    header.width = static_cast<std::int32_t>(in.next32());
    header.height = static_cast<std::int32_t>(in.next32());
    in.skip(2);
    header.bitsPerPixel = in.next16();
    header.compression = in.next32();
    return true;
}

void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// How a walk through the run-length data ended.
enum class Walk
{
    Done,        // at its end-of-picture code or after its last row
    CutShort,    // the data ended before its last row without saying so
    PastPalette  // a pixel inside the picture takes an index past the palette
};

// Walks the run-length data, handing each pixel inside the picture to
// put(x, y, index), rows counted bottom up as stored.
template <typename Put>
Walk walkRuns(ByteReader in, bool fourBits, std::uint64_t width, std::uint64_t height, std::uint32_t entries, Put put)
{
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    auto pixel = [&](std::uint64_t at, std::uint32_t index) {
        if (at >= width || y >= height)
            return true;
        if (index >= entries)
            return false;
        put(at, y, index);
        return true;
    };
    auto nibble = [fourBits](std::uint32_t byte, std::uint32_t i) { return fourBits ? (i % 2 ? byte & 15 : byte >> 4) : byte; };
    while (y < height)
    {
        if (in.remaining() < 2)
            return Walk::CutShort;
        const std::uint32_t count = in.next();
        const std::uint32_t value = in.next();
        if (count > 0) // a run of count pixels; at 4 bits two colours alternate
        {
            for (std::uint32_t i = 0; i < count; ++i)
                if (!pixel(x + i, nibble(value, i)))
                    return Walk::PastPalette;
            x += count;
        }
        else if (value == 0) // end of the row
        {
            x = 0;
            ++y;
        }
        else if (value == 1) // end of the picture
            return Walk::Done;
        else if (value == 2) // a move right and up
        {
            x += in.next();
            y += in.next();
        }
        else // value pixels given one by one, padded to two bytes
        {
            std::uint32_t byte = 0;
            for (std::uint32_t i = 0; i < value; ++i)
            {
                if (!fourBits || i % 2 == 0)
                    byte = in.next();
                if (!pixel(x + i, nibble(byte, i)))
                    return Walk::PastPalette;
            }
            in.skip((fourBits ? (value + 1) / 2 : value) % 2);
            x += value;
        }
    }
    return Walk::Done;
}

// The palette as the decoder reads it: the entries between the headers and
// the pixels, four bytes each (blue, green, red, unused); none, or more than
// 256, it refuses.
std::vector<std::uint32_t> readPalette(ImageBytes file, const Header& header)
{
    const std::uint32_t entries = (header.offset - fileHeaderSize - header.size) / 4;
    std::vector<std::uint32_t> palette;
    if (entries == 0 || entries > 256)
        return palette;
    ByteReader in(file);
    in.seek(fileHeaderSize + header.size);
    for (std::uint32_t i = 0; i < entries; ++i)
    {
        const std::uint8_t blue = in.next(), green = in.next(), red = in.next();
        in.next();
        const std::uint8_t rgba[4] = {red, green, blue, 255};
        std::uint32_t colour = 0;
        std::memcpy(&colour, rgba, 4);
        palette.push_back(colour);
    }
    return palette;
}

// Decodes the runs into width x height RGBA pixels, rows top to bottom,
// every pixel first set to palette entry 0; false when they cannot be had.
bool expandRuns(ByteReader in, bool fourBits, std::uint64_t width, std::uint64_t height,
                const std::vector<std::uint32_t>& palette, DecodedPicture& picture)
{
    const std::size_t count = static_cast<std::size_t>(width * height);
    picture.pixels.reset(static_cast<std::uint8_t*>(std::malloc(count * 4)));
    if (!picture.pixels)
        return false;
    std::uint8_t* pixels = picture.pixels.get();
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(pixels + 4 * i, &palette[0], 4);
    walkRuns(in, fourBits, width, height, static_cast<std::uint32_t>(palette.size()),
             [&](std::uint64_t x, std::uint64_t y, std::uint32_t index) {
                 std::memcpy(pixels + 4 * ((height - 1 - y) * width + x), &palette[index], 4);
             });
    picture.width = static_cast<std::uint32_t>(width);
    picture.height = static_cast<std::uint32_t>(height);
    return true;
}

// The header as the decoder reads it: planes must be 1.
bool singlePlane(ImageBytes file)
{
    ByteReader in(file);
    in.seek(fileHeaderSize + 12);
    return in.next16() == 1;
}
} // namespace

DecodedHere bmpDecodeRunLength(ImageBytes file, std::uint64_t maxPixels, DecodedPicture& picture,
                                std::string& reason)
{
    Header header;
    if (!readHeader(file, header) || header.size == 12 || header.width <= 0 || header.height <= 0 ||
        !((header.compression == 1 && header.bitsPerPixel == 8) ||
          (header.compression == 2 && header.bitsPerPixel == 4)) ||
        header.offset < fileHeaderSize + header.size || header.offset > file.size)
        return DecodedHere::NotOne; // the decoder's to refuse
    const std::uint64_t width = static_cast<std::uint64_t>(header.width);
    const std::uint64_t height = static_cast<std::uint64_t>(header.height);
    const std::vector<std::uint32_t> palette = readPalette(file, header);
    reason.clear();
    if (width * height > maxPixels)
        reason = tooLargeReason(width, height, maxPixels);
    else if (width > maximumDimension || height > maximumDimension)
        reason = "Very large image (corrupt?)";
    else if (!singlePlane(file))
        reason = "bad BMP";
    else if (palette.empty())
        reason = "Corrupt BMP";
    if (!reason.empty())
        return DecodedHere::Refused;

    ByteReader in(file);
    in.seek(header.offset);
    const bool fourBits = header.compression == 2;
    switch (walkRuns(in, fourBits, width, height, static_cast<std::uint32_t>(palette.size()),
                     [](std::uint64_t, std::uint64_t, std::uint32_t) {}))
    {
        case Walk::CutShort: reason = tooShortReason("BMP", width, height); return DecodedHere::Refused;
        case Walk::PastPalette: reason = "Corrupt BMP (a pixel index lies past the palette)"; return DecodedHere::Refused;
        case Walk::Done: break;
    }
    if (!expandRuns(in, fourBits, width, height, palette, picture))
    {
        reason = "Out of memory";
        return DecodedHere::Refused;
    }
    reason.clear();
    return DecodedHere::Decoded;
}

std::vector<std::uint8_t> bmpWithPixelsAfterHeaders(ImageBytes file)
{
    Header header;
    if (!readHeader(file, header))
        return {};
    const bool truecolour = header.bitsPerPixel >= (header.size == 12 ? 24u : 16u);
    if (!truecolour || (header.compression != 0 && header.compression != 3))
        return {};
    // The decoder reads three colour masks after the 40- and 56-byte headers
    // of a 16- or 32-bit file with bit fields.
    const bool masks = (header.size == 40 || header.size == 56) && header.compression == 3 &&
                       (header.bitsPerPixel == 16 || header.bitsPerPixel == 32);
    const std::size_t pixels = fileHeaderSize + header.size + (masks ? 12 : 0);
    if (header.offset <= pixels || header.offset > file.size)
        return {};
    std::vector<std::uint8_t> out(file.data, file.data + pixels);
    out.insert(out.end(), file.data + header.offset, file.data + file.size);
    put32(out, 2, static_cast<std::uint32_t>(out.size()));
    put32(out, 10, static_cast<std::uint32_t>(pixels));
    return out;
}
} // namespace priv
} // namespace qv
