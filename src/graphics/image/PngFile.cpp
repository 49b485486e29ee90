#include "graphics/image/PngFile.hpp"

#include <array>
#include <utility>
#include <cstring>

namespace qv
{
namespace priv
{
namespace
{
const std::size_t signatureSize = 8;
const std::size_t paletteBytes = 256 * 3;

std::uint32_t read32be(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

void write32be(std::uint8_t* p, std::uint32_t value)
{
    p[0] = static_cast<std::uint8_t>(value >> 24);
    p[1] = static_cast<std::uint8_t>(value >> 16);
    p[2] = static_cast<std::uint8_t>(value >> 8);
    p[3] = static_cast<std::uint8_t>(value);
}

// One chunk inside the file: length, type, data, CRC.
struct Chunk
{
    std::size_t start = 0; // of its length field
    std::uint32_t length = 0;
    std::string type;

    std::size_t end() const { return start + 12 + length; }
};

// Walks the chunks that lie whole inside the file, from the signature on,
// up to IEND; a chunk cut short is left to the decoder.
class ChunkWalker
{
public:
    explicit ChunkWalker(ImageBytes file) : m_file(file) {}

    bool next(Chunk& chunk)
    {
        if (m_done || m_position + 12 > m_file.size)
            return false;
        chunk.start = m_position;
        chunk.length = read32be(m_file.data + m_position);
        chunk.type.assign(reinterpret_cast<const char*>(m_file.data + m_position + 4), 4);
        if (chunk.length > m_file.size - m_position - 12)
            return false;
        m_position = chunk.end();
        m_done = chunk.type == "IEND";
        return true;
    }

    // Where the walk stopped, and whether at the end of IEND.
    std::size_t position() const { return m_position; }
    bool done() const { return m_done; }

private:
    ImageBytes m_file;
    std::size_t m_position = signatureSize;
    bool m_done = false;
};

bool isPng(ImageBytes file)
{
    static const std::uint8_t signature[signatureSize] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return file.size >= signatureSize && std::memcmp(file.data, signature, signatureSize) == 0;
}

// A PLTE chunk grown to 256 entries, the new ones opaque black.
std::vector<std::uint8_t> grownPalette(ImageBytes file, const Chunk& palette)
{
    std::vector<std::uint8_t> grown(12 + paletteBytes, 0);
    write32be(grown.data(), paletteBytes);
    std::memcpy(grown.data() + 4, "PLTE", 4);
    std::memcpy(grown.data() + 8, file.data + palette.start + 8, palette.length);
    write32be(grown.data() + 8 + paletteBytes, crc32(grown.data() + 4, 4 + paletteBytes));
    return grown;
}

bool isCritical(const std::string& type)
{
    return type == "IHDR" || type == "PLTE" || type == "IDAT" || type == "IEND";
}
} // namespace

namespace
{
// Table k holds the CRC of a byte followed by k zero bytes, so that eight
// bytes fold in with eight look-ups ("slicing by eight"): the check runs at
// a few bytes per cycle instead of one.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables makeCrcTables()
{
    CrcTables tables{};
    for (std::uint32_t n = 0; n < 256; ++n)
    {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::uint32_t n = 0; n < 256; ++n)
            tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
    return tables;
}

constexpr CrcTables crcTables = makeCrcTables();

std::uint32_t read32le(const std::uint8_t* p)
{
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}
} // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    const CrcTables& t = crcTables;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (; size >= 8; data += 8, size -= 8)
    {
        const std::uint32_t low = crc ^ read32le(data);
        const std::uint32_t high = read32le(data + 4);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
              t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    for (; size > 0; ++data, --size)
        crc = t[0][(crc ^ *data) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

bool pngCriticalChunkCrcsMatch(ImageBytes file, std::string& reason)
{
    if (!isPng(file))
        return true;
    ChunkWalker walker(file);
    Chunk chunk;
    while (walker.next(chunk))
    {
        if (!isCritical(chunk.type))
            continue;
        const std::uint8_t* typeAndData = file.data + chunk.start + 4;
        if (crc32(typeAndData, chunk.length + 4) != read32be(typeAndData + 4 + chunk.length))
        {
            reason = "Corrupt PNG (bad CRC in the " + chunk.type + " chunk)";
            return false;
        }
    }
    return true;
}

bool pngIdatChunksInsideFile(ImageBytes file, std::string& reason)
{
    if (!isPng(file))
        return true;
    ChunkWalker walker(file);
    Chunk chunk;
    while (walker.next(chunk))
    {
    }
    // The walk stops at IEND, at the end of the file, or at a chunk cut short.
    const std::size_t at = walker.position();
    if (at + 8 > file.size || std::memcmp(file.data + at + 4, "IDAT", 4) != 0 || walker.done())
        return true;
    reason = "Corrupt PNG (an IDAT chunk runs past the end of the file)";
    return false;
}

bool pngWithFullPalettes(ImageBytes file, std::vector<std::uint8_t>& out, std::string& reason)
{
    out.clear();
    if (!isPng(file))
        return true;
    ChunkWalker walker(file);
    Chunk chunk;
    bool paletted = false;
    std::uint32_t entries = 0; // of the last palette
    // The chunks to replace, each with what replaces it (nothing for an
    // empty IDAT chunk).
    std::vector<std::pair<Chunk, std::vector<std::uint8_t>>> replaced;
    while (walker.next(chunk))
    {
        if (chunk.type == "IHDR" && chunk.length == 13)
            paletted = file.data[chunk.start + 8 + 9] == 3; // colour type
        else if (chunk.type == "PLTE" && paletted && chunk.length <= paletteBytes && chunk.length % 3 == 0)
        {
            entries = chunk.length / 3;
            if (chunk.length < paletteBytes)
                replaced.emplace_back(chunk, grownPalette(file, chunk));
        }
        else if (chunk.type == "tRNS" && paletted && entries != 0 && chunk.length > entries)
        {
            reason = "Corrupt PNG";
            return false;
        }
        else if (chunk.type == "IDAT" && chunk.length == 0)
            replaced.emplace_back(chunk, std::vector<std::uint8_t>());
    }
    if (replaced.empty())
        return true;

    out.reserve(file.size + replaced.size() * paletteBytes);
    std::size_t copied = 0;
    for (const auto& replacement : replaced)
    {
        out.insert(out.end(), file.data + copied, file.data + replacement.first.start);
        out.insert(out.end(), replacement.second.begin(), replacement.second.end());
        copied = replacement.first.end();
    }
    out.insert(out.end(), file.data + copied, file.data + file.size);
    return true;
}
} // namespace priv
} // namespace qv
