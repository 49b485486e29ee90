#include "graphics/ImageFileChecks.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

namespace qv
{
namespace priv
{
namespace
{
// Reads bytes as the decoder does: past the end, every byte is 0.
class ByteReader
{
public:
    explicit ByteReader(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_position >= m_bytes.size(); }

    std::uint8_t next() { return m_position < m_bytes.size() ? m_bytes[m_position++] : 0; }

    std::uint32_t next16()
    {
        const std::uint32_t low = next();
        return low | (static_cast<std::uint32_t>(next()) << 8);
    }

    std::uint32_t next32()
    {
        const std::uint32_t low = next16();
        return low | (next16() << 16);
    }

    void skip(std::uint64_t count) { seek(m_position + count); }

    void seek(std::uint64_t position)
    {
        m_position = position < m_bytes.size() ? static_cast<std::size_t>(position) : m_bytes.size();
    }

    std::string line()
    {
        std::string text;
        while (!atEnd())
        {
            const char c = static_cast<char>(next());
            if (c == '\n')
                break;
            text += c;
        }
        return text;
    }

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::size_t m_position = 0;
};

// The "-Y height +X width" line, read as the decoder reads it.
bool readResolution(const std::string& line, long& width, long& height)
{
    if (line.compare(0, 3, "-Y ") != 0)
        return false;
    char* rest = nullptr;
    height = std::strtol(line.c_str() + 3, &rest, 10);
    while (*rest == ' ')
        ++rest;
    if (std::strncmp(rest, "+X ", 3) != 0)
        return false;
    width = std::strtol(rest + 3, nullptr, 10);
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

// The highest palette index in a row of a 1, 4 or 8 bits per pixel BMP. The
// indices read past the end of the file are 0.
unsigned int highestIndexOfRow(ByteReader& in, std::uint32_t width, std::uint32_t bitsPerPixel)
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
} // namespace

bool hdrDecodingEnds(const std::vector<std::uint8_t>& file)
{
    ByteReader in(file);
    const std::string magic = in.line();
    if (magic != "#?RADIANCE" && magic != "#?RGBE")
        return true;
    bool runLengthFormat = false;
    for (std::string line = in.line(); !line.empty(); line = in.line())
        runLengthFormat = runLengthFormat || line == "FORMAT=32-bit_rle_rgbe";
    if (!runLengthFormat)
        return true; // rejected

    long width = 0;
    long height = 0;
    // Flat files (narrow or very wide scanlines) read four bytes a pixel and end.
    if (!readResolution(in.line(), width, height) || width < 8 || width >= 32768)
        return true;

    for (long row = 0; row < height && !in.atEnd(); ++row)
    {
        const std::uint8_t c1 = in.next();
        const std::uint8_t c2 = in.next();
        const std::uint8_t high = in.next();
        if (c1 != 2 || c2 != 2 || (high & 0x80))
            return true; // the rest is read flat
        const long length = (static_cast<long>(high) << 8) | in.next();
        if (length != width)
            return true; // rejected
        for (int channel = 0; channel < 4; ++channel)
        {
            const Channel result = readChannel(in, width);
            if (result != Channel::Read)
                return result == Channel::Rejected;
        }
    }
    // A file that ends between scanlines is read flat from there on.
    return true;
}

bool bmpPaletteCoversPixels(const std::vector<std::uint8_t>& file)
{
    ByteReader in(file);
    if (in.next() != 'B' || in.next() != 'M')
        return true;
    in.skip(8); // file size and reserved words
    const std::int64_t offset = static_cast<std::int32_t>(in.next32());
    const std::uint32_t headerSize = in.next32();
    if (headerSize != 12 && headerSize != 40 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return true; // rejected
    const bool core = headerSize == 12;
    const std::uint32_t width = core ? in.next16() : in.next32();
    const std::int32_t storedHeight = static_cast<std::int32_t>(core ? in.next16() : in.next32());
    in.next16(); // planes
    const std::uint32_t bitsPerPixel = in.next16();
    const std::uint32_t compression = core ? 0 : in.next32();
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8)
        return true; // no palette
    if (compression != 0 || offset < 0)
        return true; // rejected

    // The palette holds the entries that fit between the headers and the pixels.
    const std::int64_t entries = core ? (offset - 14 - 24) / 3 : (offset - 14 - headerSize) / 4;
    if (entries <= 0 || entries > 256)
        return true; // rejected

    const std::uint64_t height = storedHeight < 0 ? -static_cast<std::int64_t>(storedHeight) : storedHeight;
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bitsPerPixel + 7) / 8;
    const std::uint64_t stride = (rowBytes + 3) / 4 * 4;
    for (std::uint64_t row = 0; row < height; ++row)
    {
        in.seek(static_cast<std::uint64_t>(offset) + row * stride);
        if (in.atEnd())
            break;
        if (highestIndexOfRow(in, width, bitsPerPixel) >= entries)
            return false;
    }
    return true;
}
} // namespace priv
} // namespace qv
