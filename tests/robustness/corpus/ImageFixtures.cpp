/*
 * Encodes small computed pictures into eight image formats in memory, with encoders written out
 * here. makeFixtures picks the builder of a format; the builder draws a picture with makePattern,
 * encodes it and records the size, where the header keeps its dimensions and format bytes, and,
 * except for JPEG and HDR, the RGBA pixels a decoder should give. Those offsets are plain numbers
 * that mirror the encoder's layout, so an encoder and its builder must change together. Everything
 * follows from the arguments, so repeated calls give the same bytes.
 */
#include "robustness/corpus/ImageFixtures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace qv
{
namespace test
{
namespace
{
// Appends the low 16 bits, low byte first: 0x1234 becomes 34 12. Higher bits are dropped.
void put16le(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32le(Bytes& out, std::uint32_t value)
{
    put16le(out, value & 0xFFFF);
    put16le(out, value >> 16);
}

void put16be(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// High half first, the byte order of PNG and PSD; the little-endian twin above does the reverse.
void put32be(Bytes& out, std::uint32_t value)
{
    put16be(out, value >> 16);
    put16be(out, value & 0xFFFF);
}

// Appends the characters alone, with no terminator or length.
void putText(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

std::uint8_t luma(const std::uint8_t* p)
{
    // The weights add up to 256, so the shift divides by their sum and white stays 255. The
    // expected pixels come from this same grey, so a decoder's own weights don't matter.
    return static_cast<std::uint8_t>((p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8);
}

// The pixels a decoder gives for a greyscale file: grey replicated, alpha 255.
Bytes greyExpected(const Bytes& grey)
{
    Bytes out;
    out.reserve(grey.size() * 4);
    for (std::uint8_t g : grey)
    {
        out.push_back(g);
        out.push_back(g);
        out.push_back(g);
        out.push_back(255);
    }
    return out;
}

// For formats that store no alpha, where a decoder fills in 255.
Bytes opaque(const Picture& picture)
{
    Bytes out = picture.rgba;
    for (std::size_t i = 3; i < out.size(); i += 4)
        out[i] = 255;
    return out;
}

Bytes greyOf(const Picture& picture)
{
    Bytes grey;
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
        grey.push_back(luma(&picture.rgba[i]));
    return grey;
}

// ---------------------------------------------------------------- PNG

std::uint32_t adler32(const Bytes& data)
{
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data)
    {
        // Reducing at each step keeps both sums below 65521. The single byte 0x61 gives a = 98 and
        // b = 98, so 0x00620062.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void pngChunk(Bytes& out, const char* type, const Bytes& data)
{
    // The length counts the data alone, while the CRC below covers type and data, which is why
    // those two are joined first. type must have four characters.
    put32be(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32be(out, crc32(typed.data(), typed.size()));
}

std::uint8_t paeth(int a, int b, int c)
{
    // Predicts with whichever neighbour (left, above, above left) lies nearest to a + b - c. For
    // 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and above wins with 20. Ties
    // go to left, then above; a decoder breaks them in the same order, so the order can't change.
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Raw samples (channels per pixel) to a PNG; rows cycle through all five filters.
Bytes encodePng(std::uint32_t width, std::uint32_t height, std::uint8_t colorType, unsigned channels,
                const Bytes& samples, const Bytes& palette)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32be(header, width);
    put32be(header, height);
    // Bit depth 8, then the colour type, then zero for compression, filter method and interlacing.
    header.push_back(8);
    header.push_back(colorType);
    header.push_back(0);
    header.push_back(0);
    header.push_back(0);
    pngChunk(out, "IHDR", header);
    // PLTE has to come before the image data. Pictures without a palette pass an empty one and get
    // no chunk.
    if (!palette.empty())
        pngChunk(out, "PLTE", palette);

    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    Bytes raw;
    for (std::uint32_t y = 0; y < height; ++y)
    {
        // The filter number leads its row, so the decoder can tell how to undo it. Row 0 gets
        // filter 0, row 4 Paeth, and row 5 starts again.
        const std::uint8_t filter = static_cast<std::uint8_t>(y % 5);
        raw.push_back(filter);
        const std::uint8_t* row = &samples[y * stride];
        // The first row has no row above, so its upper neighbours count as 0, as do the left
        // neighbours of the first pixel.
        const std::uint8_t* up = y > 0 ? &samples[(y - 1) * stride] : nullptr;
        for (std::size_t i = 0; i < stride; ++i)
        {
            // The left neighbour is the same channel one pixel back, so the step is channels bytes
            // and not one.
            const int a = i >= channels ? row[i - channels] : 0;
            const int b = up ? up[i] : 0;
            const int c = (up && i >= channels) ? up[i - channels] : 0;
            int predicted = 0;
            switch (filter)
            {
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                case 3: predicted = (a + b) / 2; break;
                case 4: predicted = paeth(a, b, c); break;
                default: break;
            }
            // Predictions use the unfiltered samples, which a decoder has rebuilt by then. The
            // difference wraps modulo 256: sample 5 with prediction 250 is stored as 11, and 250 +
            // 11 wraps back to 5.
            raw.push_back(static_cast<std::uint8_t>(row[i] - predicted));
        }
    }

    // zlib stream of stored blocks; small blocks so that the stream has many.
    Bytes z = {0x78, 0x01};
    const std::size_t block = 1000;
    for (std::size_t at = 0; at < raw.size(); at += block)
    {
        const std::size_t n = std::min(block, raw.size() - at);
        // The block's first byte is 1 for the last block and 0 before that, with the type bits at
        // zero for stored data. rgba.png has 17 * 93 = 1581 raw bytes, so blocks of 1000 and 581.
        z.push_back(at + n == raw.size() ? 1 : 0);
        put16le(z, static_cast<std::uint32_t>(n));
        // A stored block repeats its length with the bits inverted, and a decoder compares the
        // two.
        put16le(z, static_cast<std::uint32_t>(~n & 0xFFFF));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    // Taken over the raw rows including their filter bytes, not over the block headers, and stored
    // high byte first.
    put32be(z, adler32(raw));
    // Two IDAT chunks, as encoders that stream do.
    const std::size_t half = z.size() / 2;
    // The cut ignores block borders: for rgba.png it falls at 798 of 1597 bytes, inside the first
    // block. A decoder has to join the chunks before it inflates them.
    pngChunk(out, "IDAT", Bytes(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(half)));
    pngChunk(out, "IDAT", Bytes(z.begin() + static_cast<std::ptrdiff_t>(half), z.end()));
    pngChunk(out, "IEND", Bytes());
    return out;
}

std::vector<DimensionField> pngDimensions()
{
    // 16 is the 8-byte signature plus the length and type of IHDR; the width comes first in its
    // data.
    return {{DimensionField::Width, 16, 4, true}, {DimensionField::Height, 20, 4, true}};
}

// A palette of 256 colours and each pixel's nearest-by-construction index.
Bytes makePalette()
{
    Bytes palette;
    // Red equals the index, which indicesOf and the short-palette cases in FaultClasses.cpp rely
    // on. Green differs for all 256 entries because 37 is odd, so a wrong index shows up in each
    // colour channel.
    for (unsigned i = 0; i < 256; ++i)
    {
        palette.push_back(static_cast<std::uint8_t>(i));
        palette.push_back(static_cast<std::uint8_t>((i * 37) & 0xFF));
        palette.push_back(static_cast<std::uint8_t>(255 - i));
    }
    return palette;
}

// Uses a pixel's red value as its index. In makePattern red runs from 0 to 255 across the picture,
// so both ends of the palette are used.
Bytes indicesOf(const Picture& picture)
{
    Bytes indices;
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
        indices.push_back(picture.rgba[i]);
    return indices;
}

// The palette needs three bytes for each index that occurs; alpha comes out as 255.
Bytes paletteExpected(const Bytes& indices, const Bytes& palette)
{
    Bytes out;
    for (std::uint8_t index : indices)
    {
        out.push_back(palette[index * 3]);
        out.push_back(palette[index * 3 + 1]);
        out.push_back(palette[index * 3 + 2]);
        out.push_back(255);
    }
    return out;
}

std::vector<Fixture> pngFixtures()
{
    std::vector<Fixture> fixtures;
    {
        Picture p = makePattern(23, 17, 1, false);
        Fixture f;
        f.name = "rgba.png";
        // Colour type 6 is RGBA, so four channels. The pattern's varying alpha is kept and
        // expected back unchanged.
        f.bytes = encodePng(p.width, p.height, 6, 4, p.rgba, Bytes());
        f.width = p.width;
        f.height = p.height;
        f.expected = p.rgba;
        f.dimensions = pngDimensions();
        // Bit depth, colour type, compression, filter method and interlacing, the five bytes after
        // the dimensions.
        f.formatBytes = {24, 25, 26, 27, 28};
        fixtures.push_back(f);
    }
    {
        Picture p = makePattern(31, 9, 2, true);
        Bytes grey = greyOf(p);
        Fixture f;
        f.name = "grey.png";
        // Colour type 0 is greyscale, one channel. The expected pixels start from the grey
        // actually stored.
        f.bytes = encodePng(p.width, p.height, 0, 1, grey, Bytes());
        f.width = p.width;
        f.height = p.height;
        f.expected = greyExpected(grey);
        f.dimensions = pngDimensions();
        f.formatBytes = {24, 25, 26, 27, 28};
        fixtures.push_back(f);
    }
    {
        Picture p = makePattern(16, 16, 3, true);
        Bytes palette = makePalette();
        Bytes indices = indicesOf(p);
        Fixture f;
        f.name = "palette.png";
        // Colour type 3 stores palette indices, one byte per pixel, and needs the PLTE chunk.
        f.bytes = encodePng(p.width, p.height, 3, 1, indices, palette);
        f.width = p.width;
        f.height = p.height;
        f.expected = paletteExpected(indices, palette);
        f.dimensions = pngDimensions();
        f.formatBytes = {24, 25, 26, 27, 28};
        fixtures.push_back(f);
    }
    return fixtures;
}

// ---------------------------------------------------------------- BMP

Bytes encodeBmp(const Picture& p, unsigned bitsPerPixel, const Bytes& palette, const Bytes& indices)
{
    // Rows are padded to a multiple of 4 bytes: 19 pixels of 24 bits take 57 bytes and become 60,
    // and 21 indices become 24.
    const std::size_t rowBytes = ((p.width * bitsPerPixel / 8) + 3) & ~std::size_t(3);
    // Palette entries grow from three bytes to four, because BMP adds an unused byte to each.
    const std::uint32_t paletteBytes = static_cast<std::uint32_t>(palette.size() / 3 * 4);
    const std::uint32_t offset = 14 + 40 + paletteBytes;
    Bytes out = {'B', 'M'};
    put32le(out, static_cast<std::uint32_t>(offset + rowBytes * p.height));
    put32le(out, 0);
    put32le(out, offset);
    put32le(out, 40);
    put32le(out, p.width);
    put32le(out, p.height); // bottom-up
    put16le(out, 1);
    put16le(out, bitsPerPixel);
    put32le(out, 0); // BI_RGB
    put32le(out, static_cast<std::uint32_t>(rowBytes * p.height));
    put32le(out, 2835);
    put32le(out, 2835);
    put32le(out, static_cast<std::uint32_t>(palette.size() / 3));
    put32le(out, 0);
    for (std::size_t i = 0; i < palette.size(); i += 3)
    {
        // Blue, green, red, then the unused byte.
        out.push_back(palette[i + 2]);
        out.push_back(palette[i + 1]);
        out.push_back(palette[i]);
        out.push_back(0);
    }
    for (std::uint32_t row = 0; row < p.height; ++row)
    {
        // The positive height above promises the bottom row first, so rows are read from the last
        // upwards. Without this the picture would come out upside down.
        const std::uint32_t y = p.height - 1 - row;
        std::size_t written = 0;
        for (std::uint32_t x = 0; x < p.width; ++x)
        {
            const std::uint8_t* px = &p.rgba[(y * p.width + x) * 4];
            if (bitsPerPixel == 8)
            {
                out.push_back(indices[y * p.width + x]);
                written += 1;
            }
            else
            {
                out.push_back(px[2]);
                out.push_back(px[1]);
                out.push_back(px[0]);
                written += 3;
            }
        }
        // Fills the row up to the padded length that the offsets and sizes in the header were
        // computed from.
        for (; written < rowBytes; ++written)
            out.push_back(0);
    }
    return out;
}

std::vector<DimensionField> bmpDimensions()
{
    // The 14-byte file header and the 4-byte size of the info header come before the width.
    return {{DimensionField::Width, 18, 4, false}, {DimensionField::Height, 22, 4, false}};
}

std::vector<Fixture> bmpFixtures()
{
    std::vector<Fixture> fixtures;
    {
        Picture p = makePattern(19, 13, 4, true); // 19 x 3 bytes: rows need padding
        Fixture f;
        f.name = "rgb24.bmp";
        f.bytes = encodeBmp(p, 24, Bytes(), Bytes());
        f.width = p.width;
        f.height = p.height;
        f.expected = opaque(p);
        f.dimensions = bmpDimensions();
        // Bits per pixel, compression and the pixel offset, one byte of each.
        f.formatBytes = {28, 30, 10};
        fixtures.push_back(f);
    }
    {
        Picture p = makePattern(21, 11, 5, true);
        Bytes palette = makePalette();
        Bytes indices = indicesOf(p);
        Fixture f;
        f.name = "palette8.bmp";
        f.bytes = encodeBmp(p, 8, palette, indices);
        f.width = p.width;
        f.height = p.height;
        f.expected = paletteExpected(indices, palette);
        f.dimensions = bmpDimensions();
        f.formatBytes = {28, 30, 10};
        fixtures.push_back(f);
    }
    return fixtures;
}

// ---------------------------------------------------------------- GIF

class BitWriterLsb
{
public:
    // Packs codes from the low bit upwards, as GIF wants them. After put(256, 9) the byte 00 is
    // out and one set bit waits; put(5, 9) then joins it as 1 + (5 << 1) = 11 and sends out 0B.
    void put(std::uint32_t code, unsigned bits)
    {
        // Fewer than 8 bits wait between calls, so a nine-bit code needs at most 16 bits of the
        // buffer.
        m_buffer |= code << m_count;
        m_count += bits;
        while (m_count >= 8)
        {
            m_bytes.push_back(static_cast<std::uint8_t>(m_buffer));
            m_buffer >>= 8;
            m_count -= 8;
        }
    }
    Bytes finish()
    {
        // The unused high bits of the last byte are left at zero. Without this step the tail of
        // the end code could be lost.
        if (m_count > 0)
            m_bytes.push_back(static_cast<std::uint8_t>(m_buffer));
        m_count = 0;
        m_buffer = 0;
        return m_bytes;
    }

private:
    Bytes m_bytes;
    std::uint32_t m_buffer = 0;
    unsigned m_count = 0;
};

Bytes encodeGif(std::uint32_t width, std::uint32_t height, const Bytes& palette, const Bytes& indices)
{
    Bytes out;
    putText(out, "GIF89a");
    put16le(out, width);
    put16le(out, height);
    out.push_back(0xF7); // global table of 256 entries, 8 bits of colour
    out.push_back(0);
    out.push_back(0);
    // The flags above announce 256 colours, so the palette must be exactly 768 bytes or what
    // follows is misread.
    out.insert(out.end(), palette.begin(), palette.end());
    out.push_back(0x2C);
    put16le(out, 0);
    put16le(out, 0);
    put16le(out, width);
    put16le(out, height);
    out.push_back(0);
    out.push_back(8); // minimum code size

    // Nine-bit codes only: a clear code often enough that the table never
    // reaches 512 entries, so the code size never grows.
    BitWriterLsb bits;
    // The clear code is two to the power of the minimum code size, and the end code follows it.
    // New table entries start at 258.
    const std::uint32_t clear = 256, end = 257;
    std::size_t sinceClear = 0;
    bits.put(clear, 9);
    for (std::uint8_t index : indices)
    {
        // A decoder adds an entry for each code after the first, so 200 codes bring the table to
        // 258 + 199 = 457, below 512.
        if (sinceClear == 200)
        {
            bits.put(clear, 9);
            sinceClear = 0;
        }
        // Each pixel goes out as its plain palette index, so the stream is valid LZW without any
        // compression.
        bits.put(index, 9);
        ++sinceClear;
    }
    bits.put(end, 9);
    const Bytes data = bits.finish();
    // Data goes out in sub-blocks of at most 255 bytes, each behind its length. The 24 x 20
    // picture takes 484 codes, 545 bytes, so blocks of 255, 255 and 35.
    for (std::size_t at = 0; at < data.size(); at += 255)
    {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    // An empty sub-block ends the image data, and the trailer byte ends the file.
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

std::vector<Fixture> gifFixtures()
{
    std::vector<Fixture> fixtures;
    const Bytes palette = makePalette();
    const std::uint32_t sizes[2][2] = {{24, 20}, {40, 33}};
    for (unsigned i = 0; i < 2; ++i)
    {
        Picture p = makePattern(sizes[i][0], sizes[i][1], 6 + i, true);
        Bytes indices = indicesOf(p);
        Fixture f;
        f.name = i == 0 ? "small.gif" : "larger.gif";
        f.bytes = encodeGif(p.width, p.height, palette, indices);
        f.width = p.width;
        f.height = p.height;
        f.expected = paletteExpected(indices, palette);
        // Screen size and the image descriptor's size.
        const std::size_t descriptor = 13 + palette.size();
        f.dimensions = {{DimensionField::Width, 6, 2, false},
                        {DimensionField::Height, 8, 2, false},
                        {DimensionField::Width, descriptor + 5, 2, false},
                        {DimensionField::Height, descriptor + 7, 2, false}};
        // The flags of the screen, the flags of the image and the LZW minimum code size. The last
        // one is at 781 + 10 = 791, the byte reasonCases changes.
        f.formatBytes = {10, descriptor + 9, descriptor + 10};
        fixtures.push_back(f);
    }
    return fixtures;
}

// ---------------------------------------------------------------- TGA

Bytes encodeTga(const Picture& p, bool rle, bool topDown)
{
    // Image type 10 is run-length coded true colour, 2 the same uncompressed.
    Bytes out = {0, 0, static_cast<std::uint8_t>(rle ? 10 : 2), 0, 0, 0, 0, 0};
    put16le(out, 0);
    put16le(out, 0);
    put16le(out, p.width);
    put16le(out, p.height);
    out.push_back(32);
    // The low bits give 8 bits of alpha; 0x20 says that the top row comes first. It must agree
    // with the order built below.
    out.push_back(static_cast<std::uint8_t>(8 | (topDown ? 0x20 : 0)));

    // Pixel indices in the order the file stores them. The raw and the packet code both walk this
    // list, so the row direction is settled in one place.
    std::vector<std::uint32_t> order;
    for (std::uint32_t row = 0; row < p.height; ++row)
    {
        const std::uint32_t y = topDown ? row : p.height - 1 - row;
        for (std::uint32_t x = 0; x < p.width; ++x)
            order.push_back(y * p.width + x);
    }
    auto pixel = [&](std::uint32_t index, Bytes& to) {
        const std::uint8_t* px = &p.rgba[index * 4];
        to.push_back(px[2]);
        to.push_back(px[1]);
        to.push_back(px[0]);
        to.push_back(px[3]);
    };
    if (!rle)
    {
        for (std::uint32_t index : order)
            pixel(index, out);
        return out;
    }
    // Run packets for repeated pixels, raw packets otherwise.
    std::size_t at = 0;
    // Compares two places in the file order, not two pixel indices, and includes alpha.
    auto same = [&](std::size_t a, std::size_t b) {
        return std::memcmp(&p.rgba[order[a] * 4], &p.rgba[order[b] * 4], 4) == 0;
    };
    while (at < order.size())
    {
        std::size_t run = 1;
        // A packet's count has 7 bits and is stored less one, so 128 is the limit. Runs may go on
        // across the end of a row.
        while (at + run < order.size() && run < 128 && same(at, at + run))
            ++run;
        if (run >= 2)
        {
            out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            pixel(order[at], out);
            at += run;
            continue;
        }
        std::size_t raw = 1;
        // Stops before a pixel that equals its successor, so that a run packet can start there: A
        // B C C becomes a raw packet of A and B, then a run of two. The count starts at 1 because
        // the test above showed that no run begins at this pixel.
        while (at + raw < order.size() && raw < 128 && !(at + raw + 1 < order.size() && same(at + raw, at + raw + 1)))
            ++raw;
        out.push_back(static_cast<std::uint8_t>(raw - 1));
        for (std::size_t i = 0; i < raw; ++i)
            pixel(order[at + i], out);
        at += raw;
    }
    return out;
}

std::vector<Fixture> tgaFixtures()
{
    std::vector<Fixture> fixtures;
    for (unsigned kind = 0; kind < 2; ++kind)
    {
        Picture p = makePattern(kind == 0 ? 18 : 32, kind == 0 ? 14 : 12, 8 + kind, false);
        // The edit comes before encoding, and expected is copied from the same picture afterwards.
        // It makes 192 equal pixels, written as runs of 128 (FF) and 64 (BF).
        if (kind == 1) // long runs for the run packets
            for (std::size_t i = 0; i < p.rgba.size() / 2; ++i)
                p.rgba[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : 40);
        Fixture f;
        f.name = kind == 0 ? "raw.tga" : "rle.tga";
        // The run-length file is also the top-down one, so the pair covers both packings and both
        // row orders.
        f.bytes = encodeTga(p, kind == 1, kind == 1);
        f.width = p.width;
        f.height = p.height;
        f.expected = p.rgba;
        f.dimensions = {{DimensionField::Width, 12, 2, false}, {DimensionField::Height, 14, 2, false}};
        // Colour map type, image type, pixel depth and the descriptor byte.
        f.formatBytes = {1, 2, 16, 17};
        fixtures.push_back(f);
    }
    return fixtures;
}

// ---------------------------------------------------------------- PSD

Bytes encodePsd(const Picture& p, unsigned channels, bool rle)
{
    Bytes out;
    putText(out, "8BPS");
    put16be(out, 1);
    out.insert(out.end(), 6, 0);
    // channels may be at most 4, since it is used below to step through the four bytes of a pixel.
    put16be(out, channels);
    // PSD puts the height before the width, so the fields in psdFixtures are in that order too.
    put32be(out, p.height);
    put32be(out, p.width);
    put16be(out, 8);
    put16be(out, 3); // RGB
    put32be(out, 0); // colour mode data
    put32be(out, 0); // image resources
    put32be(out, 0); // layers and masks
    put16be(out, rle ? 1 : 0);
    const std::size_t pixels = static_cast<std::size_t>(p.width) * p.height;
    if (!rle)
    {
        // PSD is planar: the whole red plane, then green, then blue, then alpha if there is one.
        for (unsigned c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < pixels; ++i)
                out.push_back(p.rgba[i * 4 + c]);
        return out;
    }
    // PackBits rows made of literal runs only; first the byte count of every row.
    std::vector<Bytes> rows;
    for (unsigned c = 0; c < channels; ++c)
        for (std::uint32_t y = 0; y < p.height; ++y)
        {
            Bytes row;
            for (std::uint32_t x = 0; x < p.width; x += 128)
            {
                const std::uint32_t n = std::min<std::uint32_t>(128, p.width - x);
                // A literal run holds 1 to 128 bytes and its leading byte is the count less one. A
                // row of 20 becomes the byte 19 and 20 values, 21 bytes.
                row.push_back(static_cast<std::uint8_t>(n - 1));
                for (std::uint32_t i = 0; i < n; ++i)
                    row.push_back(p.rgba[(y * p.width + x + i) * 4 + c]);
            }
            rows.push_back(row);
        }
    for (const Bytes& row : rows)
        put16be(out, static_cast<std::uint32_t>(row.size()));
    for (const Bytes& row : rows)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

std::vector<Fixture> psdFixtures()
{
    std::vector<Fixture> fixtures;
    for (unsigned kind = 0; kind < 2; ++kind)
    {
        const bool rle = kind == 1;
        // Opaque: the decoder takes partly transparent PSD pixels off a white matte.
        Picture p = makePattern(rle ? 20 : 15, rle ? 10 : 12, 10 + kind, true);
        Fixture f;
        f.name = rle ? "rgba-rle.psd" : "rgb-raw.psd";
        f.bytes = encodePsd(p, rle ? 4 : 3, rle);
        f.width = p.width;
        f.height = p.height;
        f.expected = p.rgba;
        f.dimensions = {{DimensionField::Height, 14, 4, true}, {DimensionField::Width, 18, 4, true}};
        // The low bytes of the big-endian channel count, depth, colour mode and compression.
        f.formatBytes = {13, 23, 25, 39};
        fixtures.push_back(f);
    }
    return fixtures;
}

// ---------------------------------------------------------------- HDR

std::string hdrHeader(const std::string& width, const std::string& height)
{
    return "#?RADIANCE\n# made by the robustness corpus\nFORMAT=32-bit_rle_rgbe\n\n-Y " + height + " +X " + width +
           "\n";
}

void rgbe(const std::uint8_t* px, std::uint8_t out[4])
{
    const float r = px[0] / 255.0f, g = px[1] / 255.0f, b = px[2] / 255.0f;
    const float v = std::max(r, std::max(g, b));
    // Near black the exponent means nothing and the division below could be by zero, so the pixel
    // becomes four zeros.
    if (v < 1e-6f)
    {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    int exponent = 0;
    // frexp splits v into a fraction in [0.5, 1) and a power of two, so the largest channel lands
    // in [128, 256) and fits a byte. Pure red has v = 1 = 0.5 * 2, giving a scale of 128 and the
    // bytes 128, 0, 0, 129.
    const float scale = std::frexp(v, &exponent) * 256.0f / v;
    out[0] = static_cast<std::uint8_t>(r * scale);
    out[1] = static_cast<std::uint8_t>(g * scale);
    out[2] = static_cast<std::uint8_t>(b * scale);
    out[3] = static_cast<std::uint8_t>(exponent + 128);
}

Bytes encodeHdr(const Picture& p, bool rle)
{
    Bytes out;
    putText(out, hdrHeader(std::to_string(p.width), std::to_string(p.height)));
    for (std::uint32_t y = 0; y < p.height; ++y)
    {
        // A run-length scanline stores its four components one after another, so the pixels are
        // split up first; the flat form weaves them together again.
        std::vector<std::uint8_t> planes[4];
        for (std::uint32_t x = 0; x < p.width; ++x)
        {
            std::uint8_t e[4];
            rgbe(&p.rgba[(y * p.width + x) * 4], e);
            for (unsigned c = 0; c < 4; ++c)
                planes[c].push_back(e[c]);
        }
        if (!rle)
        {
            for (std::uint32_t x = 0; x < p.width; ++x)
                for (unsigned c = 0; c < 4; ++c)
                    out.push_back(planes[c][x]);
            continue;
        }
        // Two bytes of 2 and the width mark a run-length scanline; the width must match the
        // header. For 40 pixels they are 2, 2, 0, 40.
        out.push_back(2);
        out.push_back(2);
        out.push_back(static_cast<std::uint8_t>(p.width >> 8));
        out.push_back(static_cast<std::uint8_t>(p.width));
        for (unsigned c = 0; c < 4; ++c)
            for (std::uint32_t x = 0; x < p.width; x += 128)
            {
                const std::uint32_t n = std::min<std::uint32_t>(128, p.width - x);
                // Counts up to 128 announce literal values and larger ones a repeated value, so
                // pieces are capped at 128.
                out.push_back(static_cast<std::uint8_t>(n));
                out.insert(out.end(), planes[c].begin() + x, planes[c].begin() + x + n);
            }
    }
    return out;
}

std::vector<Fixture> hdrFixtures()
{
    std::vector<Fixture> fixtures;
    for (unsigned kind = 0; kind < 2; ++kind)
    {
        const bool rle = kind == 1;
        // The flat picture is 6 wide because run-length scanlines need at least 8 pixels.
        Picture p = makePattern(rle ? 40 : 6, rle ? 9 : 7, 12 + kind, true);
        Fixture f;
        f.name = rle ? "rle.hdr" : "flat.hdr";
        f.bytes = encodeHdr(p, rle);
        f.width = p.width;
        f.height = p.height;
        // The size is text of varying length, so instead of fixed offsets the fixture carries a
        // function that rewrites the header, and the length of the present one so that it can be
        // cut off. No expected pixels are set for HDR.
        f.textHeader = hdrHeader;
        f.textHeaderLength = hdrHeader(std::to_string(p.width), std::to_string(p.height)).size();
        fixtures.push_back(f);
    }
    return fixtures;
}

// ---------------------------------------------------------------- PNM

std::string ppmHeader(const std::string& width, const std::string& height)
{
    // One whitespace character ends the header after the maximum; a second would count as pixel
    // data. The comment line gives the parser something to skip, which the PGM header leaves out.
    return "P6\n# made by the robustness corpus\n" + width + " " + height + "\n255\n";
}

std::string pgmHeader(const std::string& width, const std::string& height)
{
    return "P5 " + width + " " + height + " 255\n";
}

std::vector<Fixture> pnmFixtures()
{
    std::vector<Fixture> fixtures;
    {
        Picture p = makePattern(17, 15, 14, true);
        Fixture f;
        f.name = "rgb.ppm";
        putText(f.bytes, ppmHeader(std::to_string(p.width), std::to_string(p.height)));
        // Must be taken before the pixels are appended, while the bytes hold just the header.
        f.textHeaderLength = f.bytes.size();
        // Copies red, green and blue and steps over alpha.
        for (std::size_t i = 0; i < p.rgba.size(); i += 4)
            f.bytes.insert(f.bytes.end(), &p.rgba[i], &p.rgba[i] + 3);
        f.width = p.width;
        f.height = p.height;
        f.expected = opaque(p);
        f.textHeader = ppmHeader;
        fixtures.push_back(f);
    }
    {
        Picture p = makePattern(25, 6, 15, true);
        Bytes grey = greyOf(p);
        Fixture f;
        f.name = "grey.pgm";
        putText(f.bytes, pgmHeader(std::to_string(p.width), std::to_string(p.height)));
        f.textHeaderLength = f.bytes.size();
        f.bytes.insert(f.bytes.end(), grey.begin(), grey.end());
        f.width = p.width;
        f.height = p.height;
        f.expected = greyExpected(grey);
        f.textHeader = pgmHeader;
        fixtures.push_back(f);
    }
    return fixtures;
}

// ---------------------------------------------------------------- JPEG

class BitWriterMsb
{
public:
    // Keeps a reference and appends straight to out, so out must outlive the writer and the
    // headers must already be in it.
    explicit BitWriterMsb(Bytes& out) : m_out(out) {}
    // Sends the highest of the bits first, as JPEG needs, the opposite of BitWriterLsb.
    void put(std::uint32_t code, unsigned bits)
    {
        for (unsigned i = bits; i-- > 0;)
        {
            m_buffer = static_cast<std::uint8_t>((m_buffer << 1) | ((code >> i) & 1));
            if (++m_count == 8)
                flushByte();
        }
    }
    void finish()
    {
        // Fills the last byte with ones and does nothing if the data ends on a byte. Going through
        // put means a byte that becomes FF is stuffed as well.
        while (m_count != 0)
            put(1, 1);
    }

private:
    void flushByte()
    {
        m_out.push_back(m_buffer);
        // An FF in the scan would be read as the start of a marker; the zero after it says that it
        // is data.
        if (m_buffer == 0xFF)
            m_out.push_back(0); // byte stuffing
        m_buffer = 0;
        m_count = 0;
    }
    Bytes& m_out;
    std::uint8_t m_buffer = 0;
    unsigned m_count = 0;
};

// Maps a place in the zigzag order to row * 8 + column: place 2 is 8, the first column of the
// second row.
const unsigned zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                             41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                             30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A flat Huffman code: every DC category a 4-bit code, every AC symbol an
// 8-bit code, in the order listed. Valid, if not small.
Bytes acSymbols()
{
    // End of block and sixteen zeros come first, then 16 * 10 run and size pairs, 162 symbols.
    // With one code length, a symbol's place in this list is its code, and the highest, 161, stays
    // clear of the all-ones code JPEG forbids.
    Bytes symbols = {0x00, 0xF0};
    for (unsigned run = 0; run < 16; ++run)
        for (unsigned size = 1; size <= 10; ++size)
            symbols.push_back(static_cast<std::uint8_t>(run << 4 | size));
    return symbols;
}

// The number of bits in the absolute value: 0 for 0, 3 for 5 and for -5.
unsigned category(int value)
{
    unsigned bits = 0;
    for (int v = std::abs(value); v != 0; v >>= 1)
        ++bits;
    return bits;
}

std::uint32_t magnitudeBits(int value, unsigned size)
{
    // Negative values are moved up by 2^size - 1, so a leading 0 marks them: with size 3, 5 is 101
    // and -5 becomes 2, which is 010.
    return value >= 0 ? static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value + (1 << size) - 1);
}

// One quantisation table, coarser towards high frequencies, in natural order.
std::array<std::uint8_t, 64> jpegQuantisation()
{
    std::array<std::uint8_t, 64> quant{};
    // Runs from 2 at the top left to 30 at the bottom right. No entry is zero, which matters
    // because quantisedDct divides by them.
    for (unsigned i = 0; i < 64; ++i)
        quant[i] = static_cast<std::uint8_t>(2 + (i % 8 + i / 8) * 2);
    return quant;
}

// SOI, APP0 (JFIF), DQT, SOF0, the two DHT of the flat code, and SOS.
void putJpegHeaders(Bytes& out, const Picture& p, unsigned components, const std::array<std::uint8_t, 64>& quant,
                    const Bytes& ac)
{
    out.insert(out.end(), {0xFF, 0xD8});
    out.insert(out.end(), {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    out.insert(out.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});
    // The file wants the table in zigzag order, while the rest of this code keeps it in natural
    // order.
    for (unsigned i = 0; i < 64; ++i)
        out.push_back(quant[zigzag[i]]);
    out.insert(out.end(), {0xFF, 0xC0});
    // Segment lengths count their own two bytes but not the marker: 8 + 3 * 3 = 17 for colour.
    put16be(out, 8 + 3 * components);
    out.push_back(8);
    put16be(out, p.height);
    put16be(out, p.width);
    out.push_back(static_cast<std::uint8_t>(components));
    for (unsigned c = 0; c < components; ++c)
    {
        out.push_back(static_cast<std::uint8_t>(c + 1));
        // Sampling factors of 1 x 1, which is why encodeJpeg writes one block per component at
        // each position.
        out.push_back(0x11);
        out.push_back(0);
    }
    // DC table 0, AC table 0.
    out.insert(out.end(), {0xFF, 0xC4});
    // The length field, a table id with 16 counts, and 12 symbols. The twelve DC symbols are 0 to
    // 11 in order, so a category is its own 4-bit code.
    put16be(out, 2 + 17 + 12);
    out.push_back(0x00);
    for (unsigned length = 1; length <= 16; ++length)
        out.push_back(length == 4 ? 12 : 0);
    for (unsigned i = 0; i < 12; ++i)
        out.push_back(static_cast<std::uint8_t>(i));
    out.insert(out.end(), {0xFF, 0xC4});
    put16be(out, static_cast<std::uint32_t>(2 + 17 + ac.size()));
    out.push_back(0x10);
    // The count is a single byte, so the list of AC symbols may not grow past 255; it has 162.
    for (unsigned length = 1; length <= 16; ++length)
        out.push_back(length == 8 ? static_cast<std::uint8_t>(ac.size()) : 0);
    out.insert(out.end(), ac.begin(), ac.end());
    out.insert(out.end(), {0xFF, 0xDA});
    put16be(out, 6 + 2 * components);
    out.push_back(static_cast<std::uint8_t>(components));
    for (unsigned c = 0; c < components; ++c)
    {
        out.push_back(static_cast<std::uint8_t>(c + 1));
        out.push_back(0x00);
    }
    // The scan covers coefficients 0 to 63 in one pass, as a baseline file must.
    out.insert(out.end(), {0, 63, 0});
}

// The 8 x 8 samples of one component at (bx, by), edges repeated, level
// shifted: Y, Cb or Cr of the picture's colours (Y alone for grey).
std::array<double, 64> jpegBlock(const Picture& p, std::uint32_t bx, std::uint32_t by, unsigned c, bool colour)
{
    std::array<double, 64> block{};
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x)
        {
            // Past the right or bottom edge the last column or row is repeated. In the 27-wide
            // picture the block at 24 takes column 26 for its last five samples.
            const std::uint32_t sx = std::min(bx + x, p.width - 1);
            const std::uint32_t sy = std::min(by + y, p.height - 1);
            const std::uint8_t* px = &p.rgba[(sy * p.width + sx) * 4];
            double value;
            if (!colour || c == 0)
                value = 0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2];
            else if (c == 1)
                value = -0.168736 * px[0] - 0.331264 * px[1] + 0.5 * px[2] + 128;
            else
                value = 0.5 * px[0] - 0.418688 * px[1] - 0.081312 * px[2] + 128;
            block[y * 8 + x] = value - 128;
        }
    return block;
}

// The forward DCT of a block, quantised; natural order.
std::array<int, 64> quantisedDct(const std::array<double, 64>& block, const std::array<std::uint8_t, 64>& quant)
{
    const double pi = 3.14159265358979323846;
    std::array<int, 64> coefficients{};
    for (unsigned v = 0; v < 8; ++v)
        for (unsigned u = 0; u < 8; ++u)
        {
            double sum = 0;
            for (unsigned y = 0; y < 8; ++y)
                for (unsigned x = 0; x < 8; ++x)
                    sum += block[y * 8 + x] * std::cos((2 * x + 1) * u * pi / 16) * std::cos((2 * y + 1) * v * pi / 16);
            // The scale factors of the standard DCT. A flat block of 100 sums to 6400, and 0.25 *
            // 0.5 * 6400 = 800, divided by the first table entry 2, gives a DC of 400.
            const double cu = u == 0 ? std::sqrt(0.5) : 1.0, cv = v == 0 ? std::sqrt(0.5) : 1.0;
            coefficients[v * 8 + u] = static_cast<int>(std::lround(0.25 * cu * cv * sum / quant[v * 8 + u]));
        }
    return coefficients;
}

// One block's entropy-coded data with the flat code: the DC difference,
// then the AC coefficients in zigzag order as runs of zeros.
void putJpegBlock(BitWriterMsb& bits, const std::array<int, 64>& coefficients, int& previousDc,
                  const std::uint8_t (&acCode)[256])
{
    // DC values are stored as the difference from the previous block of the same component, so
    // previousDc must be that component's own and blocks must come in file order.
    const int diff = coefficients[0] - previousDc;
    previousDc = coefficients[0];
    const unsigned dcSize = category(diff);
    bits.put(dcSize, 4);
    if (dcSize)
        bits.put(magnitudeBits(diff, dcSize), dcSize);
    unsigned run = 0;
    for (unsigned k = 1; k < 64; ++k)
    {
        // 1023 is the largest value of size 10, the highest size in acSymbols. A larger size would
        // look up an unset entry of acCode, which is 0, the code for end of block.
        const int value = std::max(-1023, std::min(1023, coefficients[zigzag[k]]));
        if (value == 0)
        {
            ++run;
            continue;
        }
        // A symbol can hold a run of at most 15 zeros, so longer ones first send out groups of
        // sixteen: 20 zeros become one such symbol and a run of 4.
        while (run >= 16)
        {
            bits.put(acCode[0xF0], 8);
            run -= 16;
        }
        const unsigned size = category(value);
        bits.put(acCode[run << 4 | size], 8);
        bits.put(magnitudeBits(value, size), size);
        run = 0;
    }
    // The zeros at the end become one end-of-block code. If the last coefficient is not zero the
    // block is full and no code is written.
    if (run > 0)
        bits.put(acCode[0x00], 8);
}

// A baseline JPEG of the picture, one scan, no subsampling.
Bytes encodeJpeg(const Picture& p, bool colour)
{
    const unsigned components = colour ? 3 : 1;
    const Bytes ac = acSymbols();
    // Turns the symbol list around, from symbol to code. The same list goes into the header, so
    // writer and decoder agree.
    std::uint8_t acCode[256] = {};
    for (std::size_t i = 0; i < ac.size(); ++i)
        acCode[ac[i]] = static_cast<std::uint8_t>(i);
    const std::array<std::uint8_t, 64> quant = jpegQuantisation();

    Bytes out;
    putJpegHeaders(out, p, components, quant, ac);
    BitWriterMsb bits(out);
    // One DC predictor for each component, starting at 0 with the scan.
    int previousDc[3] = {0, 0, 0};
    for (std::uint32_t by = 0; by < p.height; by += 8)
        for (std::uint32_t bx = 0; bx < p.width; bx += 8)
            for (unsigned c = 0; c < components; ++c)
                putJpegBlock(bits, quantisedDct(jpegBlock(p, bx, by, c, colour), quant), previousDc[c], acCode);
    // Completes the last byte before the end marker, which goes straight to out and must start on
    // a byte of its own.
    bits.finish();
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

std::vector<Fixture> jpegFixtures()
{
    std::vector<Fixture> fixtures;
    for (unsigned kind = 0; kind < 2; ++kind)
    {
        const bool colour = kind == 0;
        // 27 x 21 leaves partly filled blocks at the right and bottom, while 16 x 24 divides
        // evenly. No expected pixels are set, as JPEG does not give back exact values.
        Picture p = makePattern(colour ? 27 : 16, colour ? 21 : 24, 16 + kind, true);
        Fixture f;
        f.name = colour ? "colour.jpg" : "grey.jpg";
        f.bytes = encodeJpeg(p, colour);
        f.width = p.width;
        f.height = p.height;
        // SOF0 follows SOI (2), APP0 (18) and DQT (69).
        const std::size_t sof = 2 + 18 + 69;
        // Behind the marker (2), the length (2) and the precision (1) come the height and then the
        // width.
        f.dimensions = {{DimensionField::Height, sof + 5, 2, true}, {DimensionField::Width, sof + 7, 2, true}};
        // The frame marker, precision, component count and first sampling factors.
        f.formatBytes = {sof + 1, sof + 4, sof + 9, sof + 11};
        fixtures.push_back(f);
    }
    return fixtures;
}
} // namespace

// Red rises from left to right and green from top to bottom, so a mirrored or flipped result
// shows. Blue mixes position and seed, which makes pictures of one size differ.
Picture makePattern(std::uint32_t width, std::uint32_t height, std::uint32_t seed, bool opaquePattern)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
        {
            std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            // The last column reaches exactly 255. The maximum avoids a division by zero for a
            // picture one pixel wide.
            px[0] = static_cast<std::uint8_t>(x * 255 / std::max<std::uint32_t>(1, width - 1));
            px[1] = static_cast<std::uint8_t>(y * 255 / std::max<std::uint32_t>(1, height - 1));
            px[2] = static_cast<std::uint8_t>((x * 31 + y * 17 + seed * 57) & 0xFF);
            // Setting one bit keeps alpha at 16 or more, so no pixel is fully transparent.
            px[3] = opaquePattern ? 255 : static_cast<std::uint8_t>((x * 11 + y * 23 + seed) | 0x10);
        }
    return p;
}

// Works bit by bit without a table, for encodePng and also for the chunks made in
// FaultClasses.cpp. Empty input gives 0.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        // The subtraction makes a mask of all ones if the lowest bit is set and zero otherwise, so
        // the polynomial goes in without a branch.
        for (unsigned k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The names makeFixtures understands. A new format has to be added in both places, since an
// unknown name there gives an empty list and no error.
std::vector<std::string> fixtureFormats()
{
    return {"jpg", "png", "bmp", "gif", "tga", "psd", "hdr", "pnm"};
}

std::vector<Fixture> makeFixtures(const std::string& format)
{
    std::vector<Fixture> fixtures;
    if (format == "jpg")
        fixtures = jpegFixtures();
    else if (format == "png")
        fixtures = pngFixtures();
    else if (format == "bmp")
        fixtures = bmpFixtures();
    else if (format == "gif")
        fixtures = gifFixtures();
    else if (format == "tga")
        fixtures = tgaFixtures();
    else if (format == "psd")
        fixtures = psdFixtures();
    else if (format == "hdr")
        fixtures = hdrFixtures();
    else if (format == "pnm")
        fixtures = pnmFixtures();
    // The builders leave format unset; it is filled in here for all of them.
    for (Fixture& f : fixtures)
        f.format = format;
    return fixtures;
}
} // namespace test
} // namespace qv
