#include "graphics/image/PsdFile.hpp"

#include <cstdint>

namespace qv
{
namespace priv
{
namespace
{
struct PsdHeader
{
    std::uint32_t channels = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t depth = 0;
    std::uint32_t compression = 0;
};

// The header, and the reader left at the pixel data; false for a file the
// decoder does not un-matte (no PSD, fewer than four channels, or one it
// refuses).
bool readHeader(ByteReader& in, PsdHeader& header)
{
    if (in.next32be() != 0x38425053 || in.next16be() != 1) // "8BPS", version 1
        return false;
    in.skip(6);
    header.channels = in.next16be();
    const std::int32_t height = static_cast<std::int32_t>(in.next32be());
    const std::int32_t width = static_cast<std::int32_t>(in.next32be());
    header.depth = in.next16be();
    if (header.channels < 4 || header.channels > 16 || height <= 0 || width <= 0 || height > (1 << 24) ||
        width > (1 << 24) || (header.depth != 8 && header.depth != 16) || in.next16be() != 3)
        return false;
    header.width = static_cast<std::uint64_t>(width);
    header.height = static_cast<std::uint64_t>(height);
    for (int section = 0; section < 3; ++section)
    {
        const std::int32_t length = static_cast<std::int32_t>(in.next32be());
        in.skip(length < 0 ? UINT32_MAX : static_cast<std::uint64_t>(length));
    }
    header.compression = in.next16be();
    return header.compression <= 1;
}

// One channel's run-length data, as the decoder reads it (across rows);
// false for data it refuses.
bool readRunLengthChannel(ByteReader& in, std::uint8_t* out, std::uint64_t pixels)
{
    std::uint64_t done = 0;
    while (done < pixels)
    {
        const std::uint32_t length = in.next();
        if (length == 128)
            continue;
        const std::uint64_t count = length < 128 ? length + 1 : 257 - length;
        if (count > pixels - done)
            return false;
        if (length < 128)
            for (std::uint64_t i = 0; i < count; ++i)
                out[4 * (done + i)] = in.next();
        else
            for (std::uint64_t i = 0, value = in.next(); i < count; ++i)
                out[4 * (done + i)] = static_cast<std::uint8_t>(value);
        done += count;
    }
    return true;
}

// The first four channels as 8-bit RGBA pixels, as the decoder reads them.
bool readPixels(ByteReader& in, const PsdHeader& header, std::vector<std::uint8_t>& rgba)
{
    const std::uint64_t pixels = header.width * header.height;
    rgba.assign(static_cast<std::size_t>(pixels * 4), 0);
    if (header.compression == 1)
        in.skip(header.height * header.channels * 2); // the rows' byte counts
    for (int channel = 0; channel < 4; ++channel)
    {
        std::uint8_t* out = rgba.data() + channel;
        if (header.compression == 1)
        {
            if (!readRunLengthChannel(in, out, pixels))
                return false;
            continue;
        }
        for (std::uint64_t i = 0; i < pixels; ++i)
            out[4 * i] = header.depth == 16 ? static_cast<std::uint8_t>(in.next16be() >> 8) : in.next();
    }
    return true;
}

// Raises each colour under a partial alpha to 255 - alpha, the least that
// un-matting maps to 0 or more; true when any was raised.
bool raiseColours(std::vector<std::uint8_t>& rgba)
{
    bool raised = false;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
    {
        const std::uint32_t alpha = rgba[i + 3];
        if (alpha == 0 || alpha == 255)
            continue;
        const std::uint8_t least = static_cast<std::uint8_t>(255 - alpha);
        for (std::size_t c = 0; c < 3; ++c)
            if (rgba[i + c] < least)
            {
                rgba[i + c] = least;
                raised = true;
            }
    }
    return raised;
}

void append(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A raw 8-bit RGBA PSD file of the pixels.
std::vector<std::uint8_t> rawFile(const PsdHeader& header, const std::vector<std::uint8_t>& rgba)
{
    std::vector<std::uint8_t> out;
    out.reserve(38 + rgba.size());
    append(out, 0x38425053, 4);
    append(out, 1, 2);
    out.insert(out.end(), 6, 0);
    append(out, 4, 2); // channels
    append(out, static_cast<std::uint32_t>(header.height), 4);
    append(out, static_cast<std::uint32_t>(header.width), 4);
    append(out, 8, 2);            // depth
    append(out, 3, 2);            // RGB
    out.insert(out.end(), 12, 0); // empty mode data, resources and layers
    append(out, 0, 2);            // raw
    for (std::size_t channel = 0; channel < 4; ++channel)
        for (std::size_t i = channel; i < rgba.size(); i += 4)
            out.push_back(rgba[i]);
    return out;
}
} // namespace

std::vector<std::uint8_t> psdWithMatteInRange(ImageBytes file)
{
    ByteReader in(file);
    PsdHeader header;
    std::vector<std::uint8_t> rgba;
    if (!readHeader(in, header) || !readPixels(in, header, rgba) || !raiseColours(rgba))
        return {};
    return rawFile(header, rgba);
}
} // namespace priv
} // namespace qv
