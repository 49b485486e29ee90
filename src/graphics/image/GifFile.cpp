#include "graphics/image/GifFile.hpp"

#include <climits>
#include <cstring>
#include <memory>

namespace qv
{
namespace priv
{
namespace
{
// One entry of the LZW code table, as the decoder keeps it.
struct Code
{
    std::int16_t prefix = 0;
    std::uint8_t first = 0;
    std::uint8_t suffix = 0;
};

// What the decoder keeps while it reads the blocks before the first image.
struct GifState
{
    std::uint32_t width = 0, height = 0, flags = 0, background = 0;
    int transparent = -1;
    std::uint8_t global[256][4] = {}; // red, green, blue, alpha
    std::uint8_t local[256][4] = {};
};

void readColourTable(ByteReader& in, std::uint8_t table[256][4], std::uint32_t entries, int transparent)
{
    for (std::uint32_t i = 0; i < entries; ++i)
    {
        table[i][0] = in.next();
        table[i][1] = in.next();
        table[i][2] = in.next();
        table[i][3] = static_cast<int>(i) == transparent ? 0 : 255;
    }
}

// Where the next pixel of the image goes: rows in order, or in the four
// passes of an interlaced image, as the decoder steps through them (in
// bytes of the picture).
struct Cursor
{
    std::int64_t x, y, startX, startY, maxX, maxY, step, lineSize;
    int parse;

    void advance()
    {
        x += 4;
        if (x < maxX)
            return;
        x = startX;
        y += step;
        while (y >= maxY && parse > 0)
        {
            step = (std::int64_t(1) << parse) * lineSize;
            y = startY + (step >> 1);
            --parse;
        }
    }
};

// Draws the string of a code: a transparent colour as transparent black,
// so that what the image reaches never takes the background.
void drawCode(const Code* codes, int code, const std::uint8_t (*table)[4], Cursor& cursor, std::uint8_t* out)
{
    std::uint8_t string[8192];
    int length = 0;
    for (int at = code; at >= 0 && length < 8192; at = codes[at].prefix)
        string[length++] = codes[at].suffix;
    while (length > 0)
    {
        if (cursor.y >= cursor.maxY)
            return;
        const std::uint8_t* colour = table[string[--length]];
        std::uint8_t* p = out + cursor.x + cursor.y;
        if (colour[3] > 128)
            std::memcpy(p, colour, 4);
        else
            std::memset(p, 0, 4);
        cursor.advance();
    }
}

// The bits of the LZW data, least significant first, block by block, as
// the decoder reads them.
struct RasterBits
{
    ByteReader& in;
    std::uint32_t length = 0; // bytes left in the block
    std::int64_t bits = 0;
    int validBits = 0;

    // The next code of size bits; false at the end of the blocks.
    bool next(int size, int& code)
    {
        while (validBits < size)
        {
            if (length == 0 && (length = in.next()) == 0)
                return false;
            --length;
            bits |= static_cast<std::int64_t>(in.next()) << validBits;
            validBits += 8;
        }
        code = static_cast<int>(bits & ((1 << size) - 1));
        bits >>= size;
        validBits -= size;
        return true;
    }

    // After the end code, the rest of the blocks.
    void skipRest()
    {
        in.skip(length);
        for (std::uint32_t more = in.next(); more > 0; more = in.next())
            in.skip(more);
    }
};

// The code table, grown as the decoder grows it (entries stay from one
// clear code to the next, as there).
struct LzwTable
{
    std::unique_ptr<Code[]> codes{new Code[8192]};
    int minimumSize, clear, size, avail, oldcode = -1;
    bool first = true; // no clear code yet

    explicit LzwTable(int minimum) : minimumSize(minimum), clear(1 << minimum), size(minimum + 1), avail(clear + 2)
    {
        for (int i = 0; i < clear; ++i)
        {
            codes[i].prefix = -1;
            codes[i].first = static_cast<std::uint8_t>(i);
            codes[i].suffix = static_cast<std::uint8_t>(i);
        }
    }

    void restart()
    {
        size = minimumSize + 1;
        avail = clear + 2;
        oldcode = -1;
        first = false;
    }

    // A code of pixels: the entry it makes added; null, or why the data is
    // refused.
    const char* add(int code)
    {
        if (first || code > avail)
            return "Corrupt GIF";
        if (oldcode < 0)
            return code == avail ? "Corrupt GIF" : nullptr;
        Code& added = codes[avail++];
        if (avail > 8192)
            return "Corrupt GIF";
        added.prefix = static_cast<std::int16_t>(oldcode);
        added.first = codes[oldcode].first;
        added.suffix = code == avail ? added.first : codes[code].first;
        return nullptr;
    }

    // After a code's pixels: a longer code once the table fills its size.
    void drawn(int code)
    {
        if ((avail & ((1 << size) - 1)) == 0 && avail <= 0x0FFF)
            ++size;
        oldcode = code;
    }
};

// Reads the LZW data of the image into the picture, as the decoder reads
// it: null when it ends (with its end code or its last block), or the
// decoder's reason for refusing it.
const char* decodeRaster(ByteReader& in, const std::uint8_t (*table)[4], Cursor& cursor, std::uint8_t* out)
{
    const std::uint32_t codeSize = in.next();
    if (codeSize > 12)
        return "Corrupt GIF";
    LzwTable lzw(static_cast<int>(codeSize));
    RasterBits bits{in};
    int code = 0;
    while (bits.next(lzw.size, code))
    {
        if (code == lzw.clear)
            lzw.restart();
        else if (code == lzw.clear + 1) // the end of the data
        {
            bits.skipRest();
            return nullptr;
        }
        else
        {
            if (const char* refusal = lzw.add(code))
                return refusal;
            drawCode(lzw.codes.get(), code, table, cursor, out);
            lzw.drawn(code);
        }
    }
    return nullptr;
}

// The graphic control block: the transparent index of the global table.
void readControl(ByteReader& in, GifState& gif)
{
    const std::uint32_t length = in.next();
    if (length != 4)
    {
        in.skip(length); // NOTE: the decoder then reads its terminator as a block
        return;
    }
    const std::uint32_t flags = in.next();
    in.skip(2); // the delay
    if (gif.transparent >= 0)
        gif.global[gif.transparent][3] = 255;
    const std::uint32_t index = in.next();
    gif.transparent = (flags & 1) ? static_cast<int>(index) : -1;
    if (gif.transparent >= 0)
        gif.global[gif.transparent][3] = 0;
    for (std::uint32_t more = in.next(); more != 0; more = in.next())
        in.skip(more);
}

// The picture, every pixel of the background colour (the global table's
// entry, opaque) when the file names one other than 0, else transparent.
bool backgroundPicture(const GifState& gif, DecodedPicture& picture)
{
    const std::size_t count = std::size_t(gif.width) * gif.height;
    picture.pixels.reset(static_cast<std::uint8_t*>(std::calloc(count ? count : 1, 4)));
    if (!picture.pixels)
        return false;
    picture.width = gif.width;
    picture.height = gif.height;
    if (gif.background == 0)
        return true;
    const std::uint8_t* entry = gif.global[gif.background];
    const std::uint8_t colour[4] = {entry[0], entry[1], entry[2], 255};
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(picture.pixels.get() + 4 * i, colour, 4);
    return true;
}

// The image descriptor and its data into the picture; null, or why not.
const char* decodeImage(ByteReader& in, GifState& gif, DecodedPicture& picture)
{
    const std::int64_t x = in.next16(), y = in.next16(), w = in.next16(), h = in.next16();
    if (x + w > gif.width || y + h > gif.height)
        return "Corrupt GIF";
    const std::int64_t lineSize = std::int64_t(gif.width) * 4;
    Cursor cursor{x * 4, y * lineSize, x * 4, y * lineSize, x * 4 + w * 4, y * lineSize + h * lineSize,
                  lineSize, lineSize, 0};
    if (w == 0)
        cursor.y = cursor.maxY;
    const std::uint32_t flags = in.next();
    if (flags & 0x40) // interlaced: every eighth row first
    {
        cursor.step = 8 * lineSize;
        cursor.parse = 3;
    }
    const std::uint8_t (*table)[4] = gif.global;
    if (flags & 0x80)
    {
        readColourTable(in, gif.local, 2u << (flags & 7), gif.transparent);
        table = gif.local;
    }
    else if (!(gif.flags & 0x80))
        return "Corrupt GIF";
    if (!backgroundPicture(gif, picture))
        return "Out of memory";
    return decodeRaster(in, table, cursor, picture.pixels.get());
}
} // namespace

DecodedHere gifDecodeFirstImage(ImageBytes file, DecodedPicture& picture, std::string& reason)
{
    ByteReader in(file);
    if (in.next() != 'G' || in.next() != 'I' || in.next() != 'F' || in.next() != '8')
        return DecodedHere::NotOne;
    const std::uint32_t version = in.next();
    if ((version != '7' && version != '9') || in.next() != 'a')
        return DecodedHere::NotOne;
    GifState gif;
    gif.width = in.next16();
    gif.height = in.next16();
    gif.flags = in.next();
    gif.background = in.next();
    in.next(); // the aspect ratio
    if (std::uint64_t(gif.width) * gif.height * 4 > INT_MAX)
    {
        reason = "GIF image is too large";
        return DecodedHere::Refused;
    }
    if (gif.flags & 0x80)
        readColourTable(in, gif.global, 2u << (gif.flags & 7), -1);
    reason = "Corrupt GIF"; // the trailer before any image, or an unknown block
    for (std::uint32_t block = in.next(); block == 0x21 || block == 0x2C; block = in.next())
    {
        if (block == 0x2C)
        {
            const char* refusal = decodeImage(in, gif, picture);
            if (!refusal)
            {
                reason.clear();
                return DecodedHere::Decoded;
            }
            reason = refusal;
            break;
        }
        if (in.next() == 0xF9) // the label
            readControl(in, gif);
        else
            for (std::uint32_t more = in.next(); more != 0; more = in.next())
                in.skip(more);
    }
    picture = DecodedPicture();
    return DecodedHere::Refused;
}
} // namespace priv
} // namespace qv
