#include "graphics/image/JpegFile.hpp"

#include "graphics/image/ImageFileChecks.hpp"

#include <algorithm>

namespace qv
{
namespace priv
{
namespace
{
// The decoder's "no marker here".
const std::uint32_t noMarker = 0xFF;

struct Component
{
    std::uint32_t id = 0;
    std::uint32_t h = 1;
    std::uint32_t v = 1;
};

struct Frame
{
    bool progressive = false;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t count = 0; // of components
    Component components[4];
    std::uint32_t hMax = 1;
    std::uint32_t vMax = 1;
};

// What a walk of the file found so far.
enum class Walk
{
    Sound,   // go on
    Decoder, // the decoder refuses the file itself (or it is no JPEG)
    Refused  // to refuse here; reason set
};

bool refuse(std::string& reason, std::string text)
{
    reason = std::move(text);
    return false;
}

bool isFrameMarker(std::uint32_t marker)
{
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
}

// The next marker as the decoder reads it: a byte that is not 0xFF is no
// marker (and is consumed); fill bytes are skipped.
std::uint32_t nextMarker(ByteReader& in)
{
    std::uint32_t byte = in.next();
    if (byte != 0xFF)
        return noMarker;
    while (byte == 0xFF)
        byte = in.next();
    return byte;
}

Walk readQuantisationTables(ByteReader& in)
{
    std::int64_t left = static_cast<std::int64_t>(in.next16be()) - 2;
    while (left > 0)
    {
        const std::uint32_t q = in.next();
        if ((q >> 4) > 1 || (q & 15) > 3)
            return Walk::Decoder;
        const bool sixteen = (q >> 4) != 0;
        in.skip(sixteen ? 128 : 64);
        left -= sixteen ? 129 : 65;
    }
    return left == 0 ? Walk::Sound : Walk::Decoder;
}

Walk readHuffmanTables(ByteReader& in, std::string& reason)
{
    std::int64_t left = static_cast<std::int64_t>(in.next16be()) - 2;
    while (left > 0)
    {
        const std::uint32_t q = in.next();
        if ((q >> 4) > 1 || (q & 15) > 3)
            return Walk::Decoder;
        std::uint32_t codes = 0;
        for (int i = 0; i < 16; ++i)
            codes += in.next();
        if (codes > 256)
        {
            refuse(reason, "Corrupt JPEG (a Huffman table has " + std::to_string(codes) + " codes, more than 256)");
            return Walk::Refused;
        }
        in.skip(codes);
        left -= 17 + static_cast<std::int64_t>(codes);
    }
    return left == 0 ? Walk::Sound : Walk::Decoder;
}

// A table, restart interval, application or comment segment.
Walk readSegment(ByteReader& in, std::uint32_t marker, std::string& reason)
{
    if (marker == 0xDD) // restart interval
    {
        if (in.next16be() != 4)
            return Walk::Decoder;
        in.skip(2);
        return Walk::Sound;
    }
    if (marker == 0xDB)
        return readQuantisationTables(in);
    if (marker == 0xC4)
        return readHuffmanTables(in, reason);
    if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE)
    {
        const std::uint32_t length = in.next16be();
        if (length < 2)
            return Walk::Decoder;
        in.skip(length - 2);
        return Walk::Sound;
    }
    return Walk::Decoder; // no marker, or one the decoder does not know
}

Walk readFrame(ByteReader& in, std::uint32_t marker, Frame& frame)
{
    frame.progressive = marker == 0xC2;
    const std::uint32_t length = in.next16be();
    const std::uint32_t precision = in.next();
    frame.height = in.next16be();
    frame.width = in.next16be();
    frame.count = in.next();
    if (precision != 8 || frame.height == 0 || frame.width == 0 ||
        (frame.count != 1 && frame.count != 3 && frame.count != 4) || length != 8 + 3 * frame.count)
        return Walk::Decoder;
    for (std::uint32_t c = 0; c < frame.count; ++c)
    {
        Component& component = frame.components[c];
        component.id = in.next();
        const std::uint32_t factors = in.next();
        component.h = factors >> 4;
        component.v = factors & 15;
        if (component.h == 0 || component.h > 4 || component.v == 0 || component.v > 4 || in.next() > 3)
            return Walk::Decoder;
        frame.hMax = std::max(frame.hMax, component.h);
        frame.vMax = std::max(frame.vMax, component.v);
    }
    return Walk::Sound;
}

std::uint64_t ceilDivide(std::uint64_t value, std::uint64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

// The blocks one scan decodes, as the decoder walks them: a scan of one
// component its own blocks, a scan of several whole MCUs.
std::uint64_t scanBlocks(const Frame& frame, const std::uint32_t* components, std::uint32_t count)
{
    if (count == 1)
    {
        const Component& c = frame.components[components[0]];
        const std::uint64_t width = ceilDivide(frame.width * c.h, frame.hMax);
        const std::uint64_t height = ceilDivide(frame.height * c.v, frame.vMax);
        return ceilDivide(width, 8) * ceilDivide(height, 8);
    }
    const std::uint64_t mcus = ceilDivide(frame.width, 8 * frame.hMax) * ceilDivide(frame.height, 8 * frame.vMax);
    std::uint64_t perMcu = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        perMcu += frame.components[components[i]].h * frame.components[components[i]].v;
    return mcus * perMcu;
}

// The scan header; neededBits grows by the least the scan's blocks take.
Walk readScanHeader(ByteReader& in, const Frame& frame, std::uint64_t& neededBits)
{
    const std::uint32_t length = in.next16be();
    const std::uint32_t count = in.next();
    if (count < 1 || count > 4 || count > frame.count || length != 6 + 2 * count)
        return Walk::Decoder;
    std::uint32_t components[4] = {};
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t id = in.next();
        const std::uint32_t tables = in.next();
        std::uint32_t which = 0;
        while (which < frame.count && frame.components[which].id != id)
            ++which;
        if (which == frame.count || (tables >> 4) > 3 || (tables & 15) > 3)
            return Walk::Decoder;
        components[i] = which;
    }
    const std::uint32_t spectralStart = in.next();
    in.next(); // spectral end
    in.next(); // successive approximation
    const std::uint64_t blocks = scanBlocks(frame, components, count);
    if (!frame.progressive)
        neededBits += 2 * blocks;
    else if (count == 1 && spectralStart > 0)
        neededBits += ceilDivide(blocks, 64);
    else
        neededBits += blocks;
    return Walk::Sound;
}

// Skips the entropy-coded data after a scan header, up to the marker that
// ends it (restart markers, and stuffed bytes after any fill bytes, are part
// of it, as the decoder's bit reader takes them); returns its bytes.
std::uint64_t skipEntropyCodedData(ByteReader& in)
{
    const std::size_t start = in.position();
    while (!in.atEnd())
    {
        const std::size_t at = in.position();
        if (in.next() != 0xFF)
            continue;
        std::uint32_t following = in.next();
        while (following == 0xFF && !in.atEnd())
            following = in.next();
        if (following == 0x00 || (following >= 0xD0 && following <= 0xD7))
            continue;
        in.seek(at);
        break;
    }
    return in.position() - start;
}

// The segments up to the frame header, skipping what lies between them as
// the decoder does.
Walk readHeader(ByteReader& in, Frame& frame, std::string& reason)
{
    if (nextMarker(in) != 0xD8)
        return Walk::Decoder;
    std::uint32_t marker = nextMarker(in);
    while (!isFrameMarker(marker))
    {
        const Walk walk = readSegment(in, marker, reason);
        if (walk != Walk::Sound)
            return walk;
        marker = nextMarker(in);
        while (marker == noMarker)
        {
            if (in.atEnd())
                return Walk::Decoder;
            marker = nextMarker(in);
        }
    }
    return readFrame(in, marker, frame);
}
} // namespace

bool jpegTablesAndScansSound(ImageBytes file, std::string& reason)
{
    ByteReader in(file);
    Frame frame;
    if (readHeader(in, frame, reason) != Walk::Sound)
        return reason.empty();

    std::uint64_t neededBits = 0;
    std::uint64_t dataBits = 0;
    int scans = 0;
    std::uint32_t marker = nextMarker(in);
    for (; marker != 0xD9; marker = nextMarker(in))
    {
        Walk walk = Walk::Sound;
        if (marker == 0xDA)
        {
            walk = readScanHeader(in, frame, neededBits);
            dataBits += 8 * skipEntropyCodedData(in);
            ++scans;
        }
        else if (marker == 0xDC) // number of lines
            in.skip(4);
        else
            walk = readSegment(in, marker, reason);
        if (walk == Walk::Refused)
            return false;
        if (walk == Walk::Decoder)
            break; // the scans before are decoded all the same
    }
    // NOTE: the decoder takes a file that ends without any scan for a
    // picture, of whatever its memory held.
    if (marker == 0xD9 && scans == 0)
        return refuse(reason, "Corrupt JPEG (the file ends before its first scan)");
    if (neededBits <= dataBits)
        return true;
    return refuse(reason, tooShortReason("JPEG", frame.width, frame.height));
}
} // namespace priv
} // namespace qv
