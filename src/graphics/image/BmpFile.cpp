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

// The decoded picture: one palette index per pixel, rows as stored (bottom
// up), each padded to four bytes.
class IndexRows
{
public:
    IndexRows(std::uint64_t width, std::uint64_t height)
        : m_width(width), m_height(height), m_stride((width + 3) / 4 * 4),
          m_indices(static_cast<std::size_t>(m_stride * height), 0)
    {
    }

    void put(std::uint64_t x, std::uint64_t y, std::uint8_t index)
    {
        if (x < m_width && y < m_height)
            m_indices[static_cast<std::size_t>(y * m_stride + x)] = index;
    }

    const std::vector<std::uint8_t>& indices() const { return m_indices; }

private:
    std::uint64_t m_width;
    std::uint64_t m_height;
    std::uint64_t m_stride;
    std::vector<std::uint8_t> m_indices;
};

// Decodes the run-length data; false when it ends before its last row
// without saying so.
bool decodeRuns(ByteReader& in, bool fourBits, std::uint64_t height, IndexRows& rows)
{
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    while (y < height)
    {
        if (in.remaining() < 2)
            return false;
        const std::uint32_t count = in.next();
        const std::uint32_t value = in.next();
        if (count > 0) // a run of count pixels; at 4 bits two colours alternate
        {
            for (std::uint32_t i = 0; i < count; ++i)
                rows.put(x + i, y, static_cast<std::uint8_t>(fourBits ? (i % 2 ? value & 15 : value >> 4) : value));
            x += count;
        }
        else if (value == 0) // end of the row
        {
            x = 0;
            ++y;
        }
        else if (value == 1) // end of the picture
            return true;
        else if (value == 2) // a move right and up
        {
            x += in.next();
            y += in.next();
        }
        else // value pixels given one by one, padded to two bytes
        {
            const std::uint32_t bytes = fourBits ? (value + 1) / 2 : value;
            std::uint8_t byte = 0;
            for (std::uint32_t i = 0; i < value; ++i)
            {
                if (!fourBits || i % 2 == 0)
                    byte = in.next();
                rows.put(x + i, y, static_cast<std::uint8_t>(fourBits ? (i % 2 ? byte & 15 : byte >> 4) : byte));
            }
            in.skip(bytes % 2);
            x += value;
        }
    }
    return true;
}

// An uncompressed 8-bit BMP: the headers and palette of the original with
// the new pixels after them.
std::vector<std::uint8_t> uncompressedFile(ImageBytes file, const Header& header, const IndexRows& rows)
{
    std::vector<std::uint8_t> out(file.data, file.data + header.offset);
    out.insert(out.end(), rows.indices().begin(), rows.indices().end());
    put32(out, 2, static_cast<std::uint32_t>(out.size()));
    out[fileHeaderSize + 14] = 8; // bits per pixel
    out[fileHeaderSize + 15] = 0;
    put32(out, fileHeaderSize + 16, 0); // no compression
    put32(out, fileHeaderSize + 20, static_cast<std::uint32_t>(rows.indices().size()));
    return out;
}
} // namespace

bool bmpRunLengthDecoded(ImageBytes file, std::uint64_t maxPixels, std::vector<std::uint8_t>& out, std::string& reason)
{
    out.clear();
    Header header;
    if (!readHeader(file, header) || header.size == 12 || header.width <= 0 || header.height <= 0 ||
        !((header.compression == 1 && header.bitsPerPixel == 8) ||
          (header.compression == 2 && header.bitsPerPixel == 4)) ||
        header.offset < fileHeaderSize + header.size || header.offset > file.size)
        return true; // the decoder's to refuse
    const std::uint64_t width = static_cast<std::uint64_t>(header.width);
    const std::uint64_t height = static_cast<std::uint64_t>(header.height);
    if (width * height > maxPixels)
    {
        reason = tooLargeReason(width, height, maxPixels);
        return false;
    }
    IndexRows rows(width, height);
    ByteReader in(file);
    in.seek(header.offset);
    if (!decodeRuns(in, header.compression == 2, height, rows))
    {
        reason = tooShortReason("BMP", width, height);
        return false;
    }
    out = uncompressedFile(file, header, rows);
    return true;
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
