#include "graphics/image/ImageFileChecks.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qv
{
namespace priv
{
namespace
{
// The decoder refuses any dimension above this.
const std::int64_t maximumDimension = 1 << 24;

bool refuse(std::string& reason, std::string text)
{
    reason = std::move(text);
    return false;
}

std::uint64_t ceilDivide(std::uint64_t value, std::uint64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

// ------------------------------------------------------------------ HDR

// One header line as the decoder reads it: into a C string of at most 1023
// characters (the rest of a longer line is skipped), so that a NUL byte ends
// it; the byte just before the end of the file is read but not kept.
std::string hdrToken(ByteReader& in)
{
    const std::size_t longest = 1023;
    std::string token;
    char c = static_cast<char>(in.next());
    while (!in.atEnd() && c != '\n')
    {
        token += c;
        if (token.size() == longest)
        {
            while (!in.atEnd() && in.next() != '\n')
            {
            }
            break;
        }
        c = static_cast<char>(in.next());
    }
    return token.substr(0, token.find('\0'));
}

// The "-Y height +X width" line, read as the decoder reads it.
bool readResolution(const std::string& line, long& width, long& height)
{
    if (line.compare(0, 3, "-Y ") != 0)
        return false;
    char* rest = nullptr;
    // NOTE: the decoder keeps strtol's long in an int, which a long of 64
    // bits does not fit.
    height = static_cast<int>(std::strtol(line.c_str() + 3, &rest, 10));
    while (*rest == ' ')
        ++rest;
    if (std::strncmp(rest, "+X ", 3) != 0)
        return false;
    width = static_cast<int>(std::strtol(rest + 3, nullptr, 10));
    return true;
}

// How the decoder's reading of one channel of a run-length scanline goes on.
enum class Channel
{
    Read,     // complete; the next one follows
    Rejected, // a run too long: the decoder fails the file
    Loops     // a count that makes no progress
};

Channel readChannel(ByteReader& in, long width)
{
    long done = 0;
    while (done < width)
    {
        unsigned int count = in.next();
        if (count > 128)
        {
            in.next(); // the repeated value
            count -= 128;
        }
        else if (count == 0)
        {
            return Channel::Loops;
        }
        else
        {
            in.skip(count); // the literal values
        }
        if (count > static_cast<unsigned long>(width - done))
            return Channel::Rejected;
        done += static_cast<long>(count);
    }
    return Channel::Read;
}

// Flat pixels take four bytes each. NOTE: the decoder restarts the whole
// picture flat at the first scanline without a run-length marker, so from
// there the file must hold every pixel.
bool flatPixelsFit(const ByteReader& in, std::size_t from, long width, long height, std::string& reason)
{
    const std::uint64_t needed = 4 * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (in.position() - from + in.remaining() >= needed)
        return true;
    return refuse(reason, tooShortReason("HDR", static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)));
}

// ------------------------------------------------------------------ BMP

// The header fields as the decoder reads them.
struct BmpHeader
{
    std::int64_t offset = 0;      // of the pixels
    std::uint32_t headerSize = 0; // 12 for the core header
    std::int64_t width = 0;
    std::int64_t height = 0; // negative for rows top down
    std::uint32_t bitsPerPixel = 0;
    std::int64_t paletteEntries = 0; // as the decoder counts them; may be negative
};

// False for files the decoder refuses by their header alone.
bool readBmpHeader(ImageBytes file, BmpHeader& header)
{
    ByteReader in(file);
    if (in.next() != 'B' || in.next() != 'M')
        return false;
    in.skip(8); // file size and reserved words
    header.offset = static_cast<std::int32_t>(in.next32());
    header.headerSize = in.next32();
    const std::uint32_t size = header.headerSize;
    if (header.offset < 0 || (size != 12 && size != 40 && size != 56 && size != 108 && size != 124))
        return false;
    const bool core = size == 12;
    header.width = core ? in.next16() : in.next32();
    if (core)
        header.height = in.next16();
    else
        header.height = static_cast<std::int32_t>(in.next32()); // negative: rows top down
    if (in.next16() != 1)                                       // planes
        return false;
    header.bitsPerPixel = in.next16();
    if (!core)
    {
        const std::int32_t compression = static_cast<std::int32_t>(in.next32());
        if (compression == 1 || compression == 2 || compression >= 4)
            return false;
        if (compression == 3 && header.bitsPerPixel != 16 && header.bitsPerPixel != 32)
            return false;
    }

    // The entries that fit between the headers and the pixels. NOTE: the
    // decoder counts the core header's as 24 bytes here (and as 12 when it
    // skips to the pixels), and rounds the other count down.
    if (core && header.bitsPerPixel < 24)
        header.paletteEntries = (header.offset - 14 - 24) / 3;
    else if (!core && header.bitsPerPixel < 16)
    {
        const std::int64_t bytes = header.offset - 14 - size;
        header.paletteEntries = bytes >= 0 ? bytes / 4 : -((-bytes + 3) / 4);
    }
    return true;
}

bool hasPalette(const BmpHeader& header)
{
    return header.bitsPerPixel == 1 || header.bitsPerPixel == 4 || header.bitsPerPixel == 8;
}

// Bytes of one row as stored, without and with the padding to four bytes.
std::uint64_t bmpRowBytes(const BmpHeader& header)
{
    return (static_cast<std::uint64_t>(header.width) * header.bitsPerPixel + 7) / 8;
}

std::uint64_t bmpStride(const BmpHeader& header)
{
    return (bmpRowBytes(header) + 3) / 4 * 4;
}

std::uint64_t bmpRows(const BmpHeader& header)
{
    return static_cast<std::uint64_t>(header.height < 0 ? -header.height : header.height);
}

// The highest palette index in a row of a 1, 4 or 8 bits per pixel BMP. The
// indices read past the end of the file are 0.
unsigned int highestIndexOfRow(ByteReader& in, std::uint64_t width, std::uint32_t bitsPerPixel)
{
    const std::uint32_t pixelsPerByte = 8 / bitsPerPixel;
    const std::uint32_t mask = (1u << bitsPerPixel) - 1;
    unsigned int highest = 0;
    for (std::uint64_t x = 0; x < width && !in.atEnd(); x += pixelsPerByte)
    {
        const std::uint32_t byte = in.next();
        for (std::uint32_t k = 0; k < pixelsPerByte && x + k < width; ++k)
        {
            const unsigned int index = (byte >> (8 - bitsPerPixel * (k + 1))) & mask;
            highest = index > highest ? index : highest;
        }
    }
    return highest;
}

// ------------------------------------------------------------------ PSD, TGA

bool fits(const ByteReader& in, std::uint64_t needed)
{
    return in.remaining() >= needed;
}

// Bytes per colour component as the TGA decoder counts them, 0 for a depth
// it refuses; rgb16 tells 15 and 16 bit colour, read two bytes a pixel.
int tgaComponents(int bits, bool grey, bool& rgb16)
{
    rgb16 = false;
    switch (bits)
    {
        case 8: return 1;
        case 16:
            if (grey)
                return 2;
            rgb16 = true;
            return 3;
        case 15: rgb16 = true; return 3;
        case 24:
        case 32: return bits / 8;
        default: return 0;
    }
}

// ------------------------------------------------------------------ GIF

// A GIF's blocks as the decoder reads them, one image after another.
struct GifWalk
{
    std::uint64_t images = 0;     // sound images, up to the first unsound one
    const char* refusal = nullptr; // why the first image cannot be decoded
};

// An image descriptor and what follows it up to its pixel data: null when
// the decoder can decode it, or why it cannot.
const char* gifImageFault(ByteReader& in, std::uint32_t screenWidth, std::uint32_t screenHeight, bool globalTable)
{
    if (in.remaining() < 9)
        return "Corrupt GIF (an image descriptor is cut short)";
    const std::uint32_t x = in.next16(), y = in.next16(), width = in.next16(), height = in.next16();
    const std::uint32_t flags = in.next();
    if (x + width > screenWidth || y + height > screenHeight)
        return "Corrupt GIF (an image lies outside the logical screen)";
    if (flags & 0x80)
        in.skip(3u << ((flags & 7) + 1)); // the local colour table
    else if (!globalTable)
        return "Corrupt GIF (an image has no colour table)";
    return nullptr;
}

void skipSubBlocks(ByteReader& in)
{
    for (std::uint32_t length = in.next(); length != 0 && !in.atEnd(); length = in.next())
        in.skip(length);
}

// NOTE: the decoder allocates and clears about nine bytes for every pixel
// of the logical screen before it reads the first image descriptor, so each
// descriptor is read here first. An unsound later image ends the decoder's
// walk through the frames, as it does here.
GifWalk walkGif(ImageBytes file)
{
    GifWalk walk;
    ByteReader in(file);
    const std::uint32_t g = in.next(), i = in.next(), f = in.next();
    if (g != 'G' || i != 'I' || f != 'F')
        return walk;
    in.skip(3); // version
    const std::uint32_t screenWidth = in.next16(), screenHeight = in.next16();
    const std::uint32_t flags = in.next();
    in.skip(2); // background colour, aspect ratio
    if (flags & 0x80)
        in.skip(3u << ((flags & 7) + 1)); // the global colour table
    while (!in.atEnd())
    {
        const std::uint32_t block = in.next();
        if (block == 0x2C)
        {
            if (const char* fault = gifImageFault(in, screenWidth, screenHeight, (flags & 0x80) != 0))
            {
                if (walk.images == 0)
                    walk.refusal = fault;
                return walk;
            }
            ++walk.images;
            in.next(); // the LZW code size
        }
        else if (block == 0x21)
        {
            // NOTE: the decoder skips a graphic control block of another
            // length than 4 and reads the byte after it as the next block.
            const std::uint32_t label = in.next();
            const std::uint32_t length = label == 0xF9 ? in.next() : 0;
            if (label == 0xF9 && length != 4)
            {
                in.skip(length);
                continue;
            }
            in.skip(length);
        }
        else
            break; // the trailer, or what the decoder refuses
        skipSubBlocks(in);
    }
    if (walk.images == 0)
        walk.refusal = "Corrupt GIF (no image in the file)";
    return walk;
}
} // namespace

bool gifHoldsAnImage(ImageBytes file, std::string& reason)
{
    const GifWalk walk = walkGif(file);
    if (walk.refusal)
        return refuse(reason, walk.refusal);
    return true;
}

std::uint64_t gifImageCount(ImageBytes file)
{
    return walkGif(file).images;
}

bool picDataCoversRows(ImageBytes file, std::string& reason)
{
    static const std::uint8_t magic[4] = {0x53, 0x80, 0xF6, 0x34};
    if (file.size < 92 || std::memcmp(file.data, magic, 4) != 0 || std::memcmp(file.data + 88, "PICT", 4) != 0)
        return true;
    ByteReader in(file);
    in.seek(92);
    const std::uint64_t width = in.next16be();
    const std::uint64_t height = in.next16be();
    in.skip(8); // ratio, fields, padding
    // The packets: each a type and the channels it holds; a row holds each
    // packet's data, raw or at least one run of two bytes.
    std::uint64_t rowBytes = 0;
    for (int packet = 0; packet < 10; ++packet)
    {
        const bool chained = in.next() != 0;
        in.next(); // bits per channel
        const std::uint32_t type = in.next();
        const std::uint32_t channels = in.next();
        std::uint64_t channelCount = 0;
        for (std::uint32_t bit = 0x80; bit != 0; bit >>= 1)
            channelCount += (channels & bit) ? 1 : 0;
        rowBytes += type == 0 ? width * channelCount : 2;
        if (!chained)
            break;
    }
    if (width == 0 || height == 0 || in.atEnd() || in.remaining() >= height * rowBytes)
        return true; // nothing to read, or the decoder's to refuse
    return refuse(reason, tooShortReason("PIC", width, height));
}

std::string tooLargeReason(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels)
{
    return "Image too large (" + std::to_string(width) + "x" + std::to_string(height) + " pixels, limit " +
           std::to_string(maxPixels) + ")";
}

std::string tooShortReason(const char* format, std::uint64_t width, std::uint64_t height)
{
    return std::string("Corrupt ") + format + " (the file is too short for its " + std::to_string(width) + "x" +
           std::to_string(height) + " pixels)";
}

bool hdrDecodingEndsInsideFile(ImageBytes file, std::string& reason)
{
    ByteReader in(file);
    const std::string magic = hdrToken(in);
    if (magic != "#?RADIANCE" && magic != "#?RGBE")
        return true;
    bool runLengthFormat = false;
    for (std::string line = hdrToken(in); !line.empty(); line = hdrToken(in))
        runLengthFormat = runLengthFormat || line == "FORMAT=32-bit_rle_rgbe";
    long width = 0;
    long height = 0;
    if (!runLengthFormat || !readResolution(hdrToken(in), width, height))
        return true; // the decoder's to refuse
    if (width <= 0 || height <= 0 || width > maximumDimension || height > maximumDimension)
        return true; // nothing to read, or the decoder's to refuse
    if (width < 8 || width >= 32768)
        return flatPixelsFit(in, in.position(), width, height, reason);

    for (long row = 0; row < height; ++row)
    {
        const std::size_t rowStart = in.position();
        const std::uint8_t c1 = in.next();
        const std::uint8_t c2 = in.next();
        const std::uint8_t high = in.next();
        if (c1 != 2 || c2 != 2 || (high & 0x80))
            return flatPixelsFit(in, rowStart, width, height, reason);
        const long length = (static_cast<long>(high) << 8) | in.next();
        if (length != width)
            return true; // the decoder's to refuse
        for (int channel = 0; channel < 4; ++channel)
        {
            const Channel result = readChannel(in, width);
            if (result == Channel::Loops)
                return refuse(reason, "bad RLE data in HDR");
            if (result == Channel::Rejected)
                return true;
        }
    }
    return true;
}

bool bmpSizeWithinDecoderLimits(ImageBytes file, std::string& reason)
{
    BmpHeader header;
    if (!readBmpHeader(file, header))
        return true;
    if (header.width > maximumDimension || header.height > maximumDimension || header.height < -maximumDimension)
        return refuse(reason, "Very large image (corrupt?)");
    return true;
}

bool bmpPaletteCoversPixels(ImageBytes file, std::string& reason)
{
    BmpHeader header;
    if (!readBmpHeader(file, header) || !hasPalette(header) || header.width == 0)
        return true;
    if (header.paletteEntries < 0)
        return refuse(reason, "Corrupt BMP (the pixel offset lies inside the headers)");
    if (header.paletteEntries == 0 || header.paletteEntries > 256)
        return true; // the decoder's to refuse

    ByteReader in(file);
    const std::uint64_t stride = bmpStride(header);
    const std::uint64_t rows = bmpRows(header);
    for (std::uint64_t row = 0; row < rows; ++row)
    {
        in.seek(static_cast<std::uint64_t>(header.offset) + row * stride);
        if (in.atEnd())
            break;
        if (highestIndexOfRow(in, static_cast<std::uint64_t>(header.width), header.bitsPerPixel) >=
            header.paletteEntries)
            return refuse(reason, "Corrupt BMP (a pixel index lies past the palette)");
    }
    return true;
}

bool bmpPixelDataFitsFile(ImageBytes file, std::string& reason)
{
    BmpHeader header;
    if (!readBmpHeader(file, header) || header.width == 0 || header.height == 0)
        return true;
    // The last row may go without its padding.
    const std::uint64_t rows = bmpRows(header);
    const std::uint64_t needed = bmpStride(header) * (rows - 1) + bmpRowBytes(header);
    if (static_cast<std::uint64_t>(header.offset) <= file.size &&
        file.size - static_cast<std::uint64_t>(header.offset) >= needed)
        return true;
    return refuse(reason, tooShortReason("BMP", static_cast<std::uint64_t>(header.width), rows));
}

bool psdPixelDataFitsFile(ImageBytes file, std::string& reason)
{
    ByteReader in(file);
    if (in.next32be() != 0x38425053 || in.next16be() != 1) // "8BPS", version 1
        return true;
    in.skip(6);
    const std::uint32_t channels = in.next16be();
    const std::int64_t height = static_cast<std::int32_t>(in.next32be());
    const std::int64_t width = static_cast<std::int32_t>(in.next32be());
    const std::uint32_t depth = in.next16be();
    if (channels == 0)
        return refuse(reason, "Corrupt PSD (no channels)");
    if (channels > 16 || height <= 0 || width <= 0 || height > maximumDimension || width > maximumDimension ||
        (depth != 8 && depth != 16) || in.next16be() != 3)
        return true; // nothing to read, or the decoder's to refuse
    // Mode data, image resources and layers: lengths the decoder takes as
    // signed, skipping to the end for a negative one.
    for (int section = 0; section < 3; ++section)
    {
        const std::int32_t length = static_cast<std::int32_t>(in.next32be());
        in.skip(length < 0 ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint64_t>(length));
    }
    const std::uint32_t compression = in.next16be();
    if (compression > 1)
        return true; // the decoder's to refuse

    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const std::uint64_t channelsRead = channels < 4 ? channels : 4;
    std::uint64_t needed = channelsRead * pixels * (depth / 8);
    // Run-length data: a count per row and channel, then packets of at most
    // 128 bytes from two bytes each.
    if (compression == 1)
        needed = static_cast<std::uint64_t>(height) * channels * 2 + channelsRead * 2 * ceilDivide(pixels, 128);
    if (fits(in, needed))
        return true;
    return refuse(reason, tooShortReason("PSD", static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)));
}

bool tgaPixelDataFitsFile(ImageBytes file, std::string& reason)
{
    ByteReader in(file);
    const std::uint32_t idLength = in.next();
    const bool indexed = in.next() != 0;
    const std::uint32_t type = in.next();
    const std::uint32_t paletteStart = in.next16();
    const std::uint32_t paletteLength = in.next16();
    const int paletteBits = in.next();
    in.skip(4); // origin
    const std::uint64_t width = in.next16();
    const std::uint64_t height = in.next16();
    const int bitsPerPixel = in.next();
    in.next(); // descriptor
    const bool runLength = type >= 8;

    bool rgb16 = false;
    const int components = indexed ? tgaComponents(paletteBits, false, rgb16)
                                   : tgaComponents(bitsPerPixel, (runLength ? type - 8 : type) == 3, rgb16);
    const std::uint64_t pixels = width * height;
    if (components == 0 || pixels == 0 || pixels * components > static_cast<std::uint64_t>(INT32_MAX) ||
        (indexed && paletteLength == 0))
        return true; // nothing to read, or the decoder's to refuse

    in.skip(idLength);
    if (indexed)
        in.skip(paletteStart + static_cast<std::uint64_t>(paletteLength) * (rgb16 ? 2 : components));
    const std::uint64_t pixelBytes = indexed ? (bitsPerPixel == 8 ? 1 : 2) : (rgb16 ? 2 : components);
    // Run-length packets give at most 128 pixels for a byte and one pixel.
    const std::uint64_t needed = runLength ? ceilDivide(pixels, 128) * (1 + pixelBytes) : pixels * pixelBytes;
    if (fits(in, needed))
        return true;
    return refuse(reason, tooShortReason("TGA", width, height));
}
} // namespace priv
} // namespace qv
