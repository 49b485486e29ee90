/*
 * Builds image files in memory that each carry one particular fault, paired with the verdict
 * expected for them: a refusal with its exact reason text, or a successful load with its pixels.
 * faultCases picks a builder by id. Most builders take a copy of a fixture from makeFixtures,
 * patch bytes at offsets that follow from the layout the fixture encoders write, and wrap the
 * result with refused or loads; the rest write small headers by hand. Nothing is kept between
 * calls, so a changed encoder layout has to be followed here by hand.
 */
#include "robustness/corpus/FaultClasses.hpp"

#include <algorithm>

namespace qv
{
namespace test
{
namespace
{
// Rebuilds the fixtures of the format on each call and returns a copy, so callers may edit the
// bytes freely. An unknown name gives an empty Fixture, and callers index into the bytes straight
// away, so the name must match one set in makeFixtures.
Fixture fixture(const std::string& format, const std::string& name)
{
    for (const Fixture& f : makeFixtures(format))
        if (f.name == name)
            return f;
    return Fixture();
}

// Overwrites four bytes in place, unlike the appending helper of the same name beside the
// encoders; at + 3 must already lie inside bytes.
void put32be(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void put32le(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Writes the low field.size bytes of value in the field's own byte order. 23170 is 0x5A82, so a
// two-byte big-endian field gets 5A 82 and a little-endian one 82 5A. Higher bits are dropped, so
// the value must fit the field.
void store(Bytes& bytes, const DimensionField& field, std::uint32_t value)
{
    for (std::size_t i = 0; i < field.size; ++i)
    {
        const std::size_t shift = field.bigEndian ? (field.size - 1 - i) * 8 : i * 8;
        bytes[field.offset + i] = static_cast<std::uint8_t>(value >> shift);
    }
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes cut(Bytes bytes, std::size_t size)
{
    // The minimum keeps resize from growing a file that is already shorter than size and padding
    // it with zeros.
    bytes.resize(std::min(bytes.size(), size));
    return bytes;
}

std::string tooShort(const std::string& format, std::uint32_t width, std::uint32_t height)
{
    return "Corrupt " + format + " (the file is too short for its " + std::to_string(width) + "x" +
           std::to_string(height) + " pixels)";
}

FaultCase refused(const std::string& faultClass, const std::string& name, Bytes bytes, const std::string& reason)
{
    FaultCase c;
    c.faultClass = faultClass;
    c.name = name;
    c.bytes = std::move(bytes);
    c.reason = reason;
    return c;
}

FaultCase loads(const std::string& faultClass, const std::string& name, Bytes bytes, std::uint32_t width,
                std::uint32_t height, Bytes expected)
{
    FaultCase c;
    c.faultClass = faultClass;
    c.name = name;
    c.bytes = std::move(bytes);
    c.loads = true;
    c.width = width;
    c.height = height;
    c.expected = std::move(expected);
    return c;
}

// ---------------------------------------------------------------- PNG chunks

std::size_t findChunk(const Bytes& png, const std::string& type, int nth = 0)
{
    // Starts past the 8-byte signature. A chunk takes at least 12 bytes: length, type and CRC.
    for (std::size_t at = 8; at + 12 <= png.size();)
    {
        const std::uint32_t length = (std::uint32_t(png[at]) << 24) | (std::uint32_t(png[at + 1]) << 16) |
                                     (std::uint32_t(png[at + 2]) << 8) | png[at + 3];
        // nth is counted down only when the type matches, because && stops early. With nth 1, the
        // first IDAT is passed over and the second returned.
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) == type && nth-- == 0)
            return at;
        at += 12 + length;
    }
    // Zero means not found; it can't be a real position, since the first chunk starts at 8.
    return 0;
}

Bytes chunk(const std::string& type, const Bytes& data)
{
    Bytes out(8 + data.size() + 4, 0);
    put32be(out, 0, static_cast<std::uint32_t>(data.size()));
    for (std::size_t i = 0; i < 4; ++i)
        out[4 + i] = static_cast<std::uint8_t>(type[i]);
    std::copy(data.begin(), data.end(), out.begin() + 8);
    // The CRC covers the type and the data but not the length, hence the start at byte 4.
    put32be(out, out.size() - 4, crc32(out.data() + 4, 4 + data.size()));
    return out;
}

// The file with the CRC of one chunk changed.
Bytes badCrc(Bytes png, std::size_t at)
{
    const std::uint32_t length = (std::uint32_t(png[at]) << 24) | (std::uint32_t(png[at + 1]) << 16) |
                                 (std::uint32_t(png[at + 2]) << 8) | png[at + 3];
    // This is the first CRC byte, just past the length, type and data. XOR with a non-zero value
    // is sure to change it.
    png[at + 8 + length] ^= 0x5A;
    return png;
}

std::vector<FaultCase> checksumCases()
{
    const std::string k = "bad PNG checksums";
    const Fixture rgba = fixture("png", "rgba.png");
    const Fixture palette = fixture("png", "palette.png");
    std::vector<FaultCase> cases;
    for (const char* type : {"IHDR", "IDAT", "IEND"})
        cases.push_back(refused(k, std::string("bad-crc-") + type + ".png",
                                badCrc(rgba.bytes, findChunk(rgba.bytes, type)),
                                std::string("Corrupt PNG (bad CRC in the ") + type + " chunk)"));
    // encodePng splits its stream over two IDAT chunks, so this shows whether the check goes on
    // after the first.
    cases.push_back(refused(k, "bad-crc-second-IDAT.png", badCrc(rgba.bytes, findChunk(rgba.bytes, "IDAT", 1)),
                            "Corrupt PNG (bad CRC in the IDAT chunk)"));
    cases.push_back(refused(k, "bad-crc-PLTE.png", badCrc(palette.bytes, findChunk(palette.bytes, "PLTE")),
                            "Corrupt PNG (bad CRC in the PLTE chunk)"));
    // A data byte changed under a CRC that was right: the CRC finds it.
    Bytes changed = rgba.bytes;
    // Skips the chunk's length and type, then 40 bytes of data. Those pass the 2-byte zlib header
    // and the 5-byte block header, so the byte is a pixel sample in the first row: the stream
    // still parses and only a checksum can tell.
    changed[findChunk(changed, "IDAT") + 8 + 40] ^= 0x01;
    cases.push_back(refused(k, "changed-IDAT-byte.png", changed, "Corrupt PNG (bad CRC in the IDAT chunk)"));
    // Ancillary chunks go unchecked.
    Bytes ancillary = rgba.bytes;
    // The zero byte separates keyword and text in a tEXt chunk. It is added as a char because a
    // literal would end there. The chunk stands alone here, so badCrc finds it at 0.
    const Bytes note = badCrc(chunk("tEXt", text(std::string("Comment") + '\0' + "made by the corpus")), 0);
    // 33 is the 8-byte signature plus the 25 bytes of IHDR (12 of framing, 13 of data), so the
    // note goes in right behind IHDR, which has to stay first.
    ancillary.insert(ancillary.begin() + 33, note.begin(), note.end());
    cases.push_back(loads(k, "bad-crc-tEXt.png", ancillary, rgba.width, rgba.height, rgba.expected));
    return cases;
}

// ---------------------------------------------------------------- 16-bit PNM

Bytes pnm16(const std::string& magic, std::uint32_t width, std::uint32_t height, std::uint32_t maximum,
            unsigned channels, Bytes& expected)
{
    Bytes out = text(magic + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
                     std::to_string(maximum) + "\n");
    expected.clear();
    for (std::uint32_t i = 0; i < width * height; ++i)
    {
        std::uint8_t scaled[3] = {};
        for (unsigned c = 0; c < channels; ++c)
        {
            // The remainder keeps samples within 0 to maximum. For pixel 1, channel 0 and maximum
            // 1000 it is 7919 % 1001 = 912, stored high byte first as 03 90.
            const std::uint32_t value = (i * 7919u + c * 104729u) % (maximum + 1);
            out.push_back(static_cast<std::uint8_t>(value >> 8));
            out.push_back(static_cast<std::uint8_t>(value));
            // Adding half the maximum rounds to the nearest 8-bit value: 912 of 1000 gives (232560
            // + 500) / 1000 = 233.
            scaled[c] = static_cast<std::uint8_t>((value * 255 + maximum / 2) / maximum);
        }
        // A one-channel file repeats its grey in red, green and blue.
        for (unsigned c = 0; c < 3; ++c)
            expected.push_back(scaled[channels == 3 ? c : 0]);
        expected.push_back(255);
    }
    return out;
}

std::vector<FaultCase> pnmCases()
{
    const std::string k = "16-bit PNM";
    std::vector<FaultCase> cases;
    // Samples take two bytes once the maximum passes 255, so 256 is the smallest such maximum.
    // Maxima of 1000 and 4095 need real scaling, where dropping the low byte would give wrong
    // pixels.
    const struct
    {
        const char* name;
        const char* magic;
        std::uint32_t width, height, maximum;
        unsigned channels;
    } files[] = {{"16bit-65535.ppm", "P6", 3, 2, 65535, 3},
                 {"16bit-1000.ppm", "P6", 5, 3, 1000, 3},
                 {"16bit-256.pgm", "P5", 4, 1, 256, 1},
                 {"16bit-large.ppm", "P6", 320, 240, 65535, 3},
                 {"16bit-large.pgm", "P5", 333, 211, 4095, 1}};
    for (const auto& f : files)
    {
        Bytes expected;
        Bytes bytes = pnm16(f.magic, f.width, f.height, f.maximum, f.channels, expected);
        cases.push_back(loads(k, f.name, bytes, f.width, f.height, expected));
    }
    Bytes expected;
    // The picture needs 40 * 30 * 3 * 2 = 7200 bytes of samples. The 4000 kept would be enough for
    // 8-bit samples (3600), so the case holds only if two bytes per sample are counted. The pixels
    // put in expected go unused.
    cases.push_back(
        refused(k, "16bit-cut.ppm", cut(pnm16("P6", 40, 30, 65535, 3, expected), 4000), tooShort("PNM", 40, 30)));
    // Too large a width, height and maximum in turn. 2147483648 is one past the largest signed
    // 32-bit number, and 4294967296 would wrap to 0 in 32 bits.
    const char* const overflowing[] = {"P6\n99999999999 1\n255\n", "P5 1 2147483648 255\n", "P5 1 1 4294967296\n"};
    int n = 0;
    for (const char* header : overflowing)
        cases.push_back(refused(k, "overflow-" + std::to_string(n++) + ".pnm", text(std::string(header) + "abcd"),
                                "Corrupt PNM (a number in the header is too large)"));
    return cases;
}

// ---------------------------------------------------------------- palettes, offsets

// A BMP with the 12-byte core header, 8 bits per pixel and the pixels at offset.
Bytes coreBmp(std::uint32_t offset)
{
    // 26 bytes: the 14-byte file header and the 12-byte core header, which declares 2 x 2 pixels,
    // one plane and 8 bits.
    Bytes out = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 8, 0};
    put32le(out, 10, offset);
    // Leaves 8 bytes behind the larger of header and offset: two rows of 2 pixels, padded to 4
    // bytes. The file size is patched afterwards because it depends on this.
    out.resize(std::max<std::size_t>(out.size(), offset) + 8, 1);
    put32le(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

std::vector<FaultCase> paletteCases()
{
    const std::string k = "palettes and pixel offsets";
    std::vector<FaultCase> cases;

    // PNG: indices past a short PLTE come out opaque black.
    const Fixture png = fixture("png", "palette.png");
    for (std::uint32_t entries : {1u, 16u, 200u})
    {
        Bytes bytes = png.bytes;
        const std::size_t at = findChunk(bytes, "PLTE");
        // Copied before the erase below, which removes the whole old chunk: 768 bytes of colours
        // and 12 of framing. chunk gives the short palette a correct CRC, so its length is the one
        // thing wrong.
        const Bytes data(bytes.begin() + at + 8, bytes.begin() + at + 8 + 3 * entries);
        const Bytes shorter = chunk("PLTE", data);
        bytes.erase(bytes.begin() + at, bytes.begin() + at + 12 + 768);
        bytes.insert(bytes.begin() + at, shorter.begin(), shorter.end());
        // The fixture's palette has red = index.
        Bytes expected = png.expected;
        // Red therefore tells which index a pixel used. With 200 entries the columns with indices
        // 0 to 187 keep their colours, and 204, 221, 238 and 255 turn black with alpha left at
        // 255.
        for (std::size_t i = 0; i < expected.size(); i += 4)
            if (expected[i] >= entries)
                std::fill(expected.begin() + i, expected.begin() + i + 3, 0);
        cases.push_back(
            loads(k, "short-plte-" + std::to_string(entries) + ".png", bytes, png.width, png.height, expected));
    }

    const Fixture bmp = fixture("bmp", "palette8.bmp");
    // The headers take 14 + 40 = 54 bytes, so 0, 20 and 49 all point inside them.
    for (std::uint32_t offset : {0u, 20u, 53u - 4u})
    {
        Bytes bytes = bmp.bytes;
        put32le(bytes, 10, offset);
        cases.push_back(refused(k, "offset-" + std::to_string(offset) + ".bmp", bytes,
                                "Corrupt BMP (the pixel offset lies inside the headers)"));
    }
    for (std::uint32_t offset : {20u, 30u})
        cases.push_back(refused(k, "core-offset-" + std::to_string(offset) + ".bmp", coreBmp(offset),
                                "Corrupt BMP (the pixel offset lies inside the headers)"));
    // A palette of 16 entries before pixels that use all 256.
    Bytes shortPalette = bmp.bytes;
    // The pixels now seem to start at 118, which is still inside the old palette. The first byte
    // read there as an index is the blue of entry 16, 255 - 16 = 239, well past the 16 entries the
    // offset leaves room for.
    put32le(shortPalette, 10, 14 + 40 + 16 * 4);
    cases.push_back(
        refused(k, "palette-16-entries.bmp", shortPalette, "Corrupt BMP (a pixel index lies past the palette)"));
    return cases;
}

// ---------------------------------------------------------------- declared size

std::vector<FaultCase> sizeCases()
{
    const std::string k = "tiny files claiming huge pictures";
    std::vector<FaultCase> cases;
    // 23170 squared times 4 bytes is 2147395600, just under 2^31, so the size passes a signed
    // 32-bit overflow check and has to be refused for the missing data. The sides also fit the
    // two-byte fields of TGA and JPEG.
    const struct
    {
        const char* format;
        const char* name;
        const char* label;
        std::uint32_t width, height;
    } claims[] = {{"psd", "rgb-raw.psd", "PSD", 23170, 23170},  {"psd", "rgba-rle.psd", "PSD", 23170, 23170},
                  {"psd", "rgb-raw.psd", "PSD", 40000, 1},      {"bmp", "rgb24.bmp", "BMP", 23170, 23170},
                  {"bmp", "palette8.bmp", "BMP", 16384, 16384}, {"tga", "raw.tga", "TGA", 23170, 23170},
                  {"tga", "rle.tga", "TGA", 23170, 23170},      {"tga", "raw.tga", "TGA", 65535, 2},
                  {"jpg", "grey.jpg", "JPEG", 16384, 16384},    {"jpg", "colour.jpg", "JPEG", 23170, 23170}};
    for (const auto& claim : claims)
    {
        Fixture f = fixture(claim.format, claim.name);
        // Every recorded field of an axis is set, so the header agrees with itself about the false
        // size.
        for (const DimensionField& field : f.dimensions)
            store(f.bytes, field, field.axis == DimensionField::Width ? claim.width : claim.height);
        // 404 bytes still hold the full headers of the JPEG fixtures (338 bytes for the colour
        // one), while the 8-bit BMP is cut inside its palette.
        cases.push_back(refused(k, std::to_string(claim.width) + "x" + std::to_string(claim.height) + "-" + claim.name,
                                cut(f.bytes, 404), tooShort(claim.label, claim.width, claim.height)));
    }
    // Text headers: PNM and HDR.
    const Fixture ppm = fixture("pnm", "rgb.ppm");
    const Bytes ppmBody(ppm.bytes.begin() + ppm.textHeaderLength, ppm.bytes.end());
    for (std::uint32_t side : {23170u, 4000u})
    {
        Bytes bytes = text(ppm.textHeader(std::to_string(side), std::to_string(side)));
        bytes.insert(bytes.end(), ppmBody.begin(), ppmBody.begin() + 200);
        cases.push_back(refused(k, std::to_string(side) + "-square.ppm", bytes, tooShort("PNM", side, side)));
    }
    const Fixture rle = fixture("hdr", "rle.hdr");
    const Bytes scanlines(rle.bytes.begin() + rle.textHeaderLength, rle.bytes.end());
    // Three whole run-length scanlines (literal runs: a marker and four
    // channels of a count and 40 values), or none.
    const std::size_t rows = 3 * (4 + 4 * (1 + rle.width));
    // The second claim keeps the fixture's width, so its three scanlines decode properly before
    // the data ends; 11000 of them would need 44000 bytes for the markers alone. Width 4 is too
    // narrow for run-length scanlines, and the last claim is a bare header.
    const struct
    {
        std::uint32_t width, height;
        std::size_t scanlineBytes;
    } hdrClaims[] = {{4, 8000000, rows}, {rle.width, 11000, rows}, {11000, 11000, 0}};
    for (const auto& claim : hdrClaims)
    {
        Bytes bytes = text(rle.textHeader(std::to_string(claim.width), std::to_string(claim.height)));
        bytes.insert(bytes.end(), scanlines.begin(),
                     scanlines.begin() + static_cast<std::ptrdiff_t>(claim.scanlineBytes));
        cases.push_back(refused(k, std::to_string(claim.width) + "x" + std::to_string(claim.height) + ".hdr", bytes,
                                tooShort("HDR", claim.width, claim.height)));
    }
    return cases;
}

// ---------------------------------------------------------------- empty reasons

std::vector<FaultCase> reasonCases()
{
    const std::string k = "failures without a reason";
    std::vector<FaultCase> cases;
    const Fixture gif = fixture("gif", "small.gif");
    // Header, logical screen, a table of 256 colours, the image descriptor.
    const std::size_t codeSize = 6 + 7 + 768 + 10;
    // GIF codes are at most 12 bits long, so 13 is the first size past the limit and 255 the
    // largest a byte holds. The expected text has no reason in brackets.
    for (std::uint8_t size : {std::uint8_t(13), std::uint8_t(255)})
    {
        Bytes bytes = gif.bytes;
        bytes[codeSize] = size;
        cases.push_back(refused(k, "lzw-" + std::to_string(size) + ".gif", bytes, "Corrupt GIF"));
    }
    return cases;
}

// ---------------------------------------------------------------- BMP sizes

std::vector<FaultCase> bmpSizeCases()
{
    const std::string k = "absurd BMP sizes";
    std::vector<FaultCase> cases;
    // 0x80000000 read as a signed height is -2147483648, which has no positive counterpart in 32
    // bits, and 0x81000000 is negative too. 0x01000001 is 2^24 + 1. File names show the unsigned
    // decimal values.
    const struct
    {
        std::uint32_t width, height;
    } sizes[] = {{0, 0x7FFFFFFF}, {19, 0x80000000u}, {0x01000001, 1}, {1, 0x81000000u}};
    for (const char* name : {"rgb24.bmp", "palette8.bmp"})
        for (const auto& size : sizes)
        {
            Bytes bytes = fixture("bmp", name).bytes;
            // Width and height sit at 18 and 22, as in bmpDimensions; the rest of the file stays
            // intact.
            put32le(bytes, 18, size.width);
            put32le(bytes, 22, size.height);
            cases.push_back(refused(k, std::to_string(size.width) + "x" + std::to_string(size.height) + "-" + name,
                                    bytes, "Very large image (corrupt?)"));
        }
    return cases;
}
} // namespace

// These ids must match the comparisons in faultCases.
std::vector<std::string> faultClassIds()
{
    return {"pnm16", "palettes", "declaredSize", "emptyReasons", "checksums", "bmpSizes"};
}

std::vector<FaultCase> faultCases(const std::string& id)
{
    if (id == "pnm16")
        return pnmCases();
    if (id == "palettes")
        return paletteCases();
    if (id == "declaredSize")
        return sizeCases();
    if (id == "emptyReasons")
        return reasonCases();
    if (id == "checksums")
        return checksumCases();
    if (id == "bmpSizes")
        return bmpSizeCases();
    // An unknown id gives an empty list and no error, so a misspelt one looks like a class without
    // cases.
    return {};
}
} // namespace test
} // namespace qv
