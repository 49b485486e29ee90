/*
 * Parses the header of a binary PGM or PPM file as the decoder does and, from its numbers, refuses
 * the file or rewrites it with 8-bit samples. The public functions share no state: each parses the
 * header afresh, and a file that is neither P5 nor P6 passes both checks and gives an empty
 * rewrite. Sizes are worked out after decodable() has accepted the header, since its limits keep
 * the arithmetic in range.
 */
#include "graphics/image/PnmFile.hpp"

#include "graphics/image/ImageFileChecks.hpp"

#include <limits>

namespace qv
{
namespace priv
{
namespace
{
struct PnmHeader
{
    std::uint32_t components = 0; // 1 for P5, 3 for P6
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t maximum = 0;
    // Stays set once one number is too large, since the three reads share it.
    bool overflow = false; // a number the decoder's int cannot hold
    std::size_t dataStart = 0;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whitespace and comment lines; c holds the character read last.
void skipWhitespace(ByteReader& in, char& c)
{
    for (;;)
    {
        while (!in.atEnd() && isSpace(c))
            c = static_cast<char>(in.next());
        if (in.atEnd() || c != '#')
            break;
        // Stops on the line break itself, which the next round takes as whitespace, so several
        // comment lines in a row are passed.
        while (!in.atEnd() && c != '\n' && c != '\r')
            c = static_cast<char>(in.next());
    }
}

// NOTE: like the decoder, a digit that is the file's last byte is not read.
std::int64_t readNumber(ByteReader& in, char& c, bool& overflow)
{
    std::int64_t value = 0;
    while (!in.atEnd() && c >= '0' && c <= '9')
    {
        // The value is at most 2147483647 here, so the 64-bit product cannot overflow however many
        // digits follow.
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
        {
            overflow = true;
            value = std::numeric_limits<std::int32_t>::max();
        }
        c = static_cast<char>(in.next());
    }
    return value;
}

// False for a file that is no binary PGM or PPM.
bool readHeader(ImageBytes file, PnmHeader& header)
{
    ByteReader in(file);
    const char p = static_cast<char>(in.next());
    const char t = static_cast<char>(in.next());
    if (p != 'P' || (t != '5' && t != '6'))
        return false;
    header.components = t == '6' ? 3 : 1;
    char c = static_cast<char>(in.next());
    skipWhitespace(in, c);
    header.width = readNumber(in, c, header.overflow);
    skipWhitespace(in, c);
    header.height = readNumber(in, c, header.overflow);
    skipWhitespace(in, c);
    header.maximum = readNumber(in, c, header.overflow);
    // readNumber has already taken the one character after the maximum, so the samples start here:
    // at offset 11 for "P5\n2 2 255\n".
    header.dataStart = in.position();
    return true;
}

// True when the decoder reads the pixels of this header at all.
bool decodable(const PnmHeader& header)
{
    const std::int64_t limit = 1 << 24;
    return !header.overflow && header.maximum <= 65535 && header.width <= limit && header.height <= limit;
}

std::uint64_t sampleBytes(const PnmHeader& header)
{
    // With both sides at most 2^24, three components and two bytes each, the product stays below
    // 2^51.
    return static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height) * header.components *
           (header.maximum > 255 ? 2 : 1);
}

bool fitsFile(const PnmHeader& header, ImageBytes file)
{
    return file.size - header.dataStart >= sampleBytes(header);
}
} // namespace

bool pnmHeaderNumbersFit(ImageBytes file, std::string& reason)
{
    PnmHeader header;
    if (!readHeader(file, header) || !header.overflow)
        return true;
    reason = "Corrupt PNM (a number in the header is too large)";
    return false;
}

bool pnmPixelDataFitsFile(ImageBytes file, std::string& reason)
{
    PnmHeader header;
    // A header outside the limits of decodable() passes, as its pixels are not read.
    if (!readHeader(file, header) || !decodable(header) || fitsFile(header, file))
        return true;
    reason = tooShortReason("PNM", static_cast<std::uint64_t>(header.width), static_cast<std::uint64_t>(header.height));
    return false;
}

std::vector<std::uint8_t> pnmWithEightBitSamples(ImageBytes file)
{
    PnmHeader header;
    if (!readHeader(file, header) || !decodable(header) || header.maximum <= 255 || !fitsFile(header, file))
        return {};

    const std::string text = std::string(header.components == 3 ? "P6" : "P5") + "\n" + std::to_string(header.width) +
                             " " + std::to_string(header.height) + "\n255\n";
    // Two bytes per sample were counted: a 2 by 2 P6 picture has 24 bytes and 12 samples.
    const std::uint64_t samples = sampleBytes(header) / 2;
    std::vector<std::uint8_t> out(text.begin(), text.end());
    out.reserve(text.size() + samples);
    const std::uint8_t* in = file.data + header.dataStart;
    const std::uint32_t maximum = static_cast<std::uint32_t>(header.maximum);
    for (std::uint64_t i = 0; i < samples; ++i, in += 2)
    {
        // Big-endian; a sample above the maximum counts as the maximum.
        std::uint32_t value = (static_cast<std::uint32_t>(in[0]) << 8) | in[1];
        value = value < maximum ? value : maximum;
        // Adding half the maximum rounds to nearest: 512 of 1023 gives 131071 / 1023 = 128, where
        // plain division would give 127. The maximum is above 255 here, so it is never zero.
        out.push_back(static_cast<std::uint8_t>((value * 255 + maximum / 2) / maximum));
    }
    return out;
}
} // namespace priv
} // namespace qv
