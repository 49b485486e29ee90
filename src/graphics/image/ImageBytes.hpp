#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv
{
namespace priv
{
// A view of an image file's bytes, whether read from disk or handed over
// by the caller; the bytes stay with their owner.
struct ImageBytes
{
    ImageBytes(const std::uint8_t* bytes, std::size_t count) : data(bytes), size(count) {}
    ImageBytes(const std::vector<std::uint8_t>& bytes) : data(bytes.data()), size(bytes.size()) {}

    const std::uint8_t* data;
    std::size_t size;
};

// Reads bytes as the decoder does: past the end, every byte is 0.
class ByteReader
{
public:
    explicit ByteReader(ImageBytes bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_position >= m_bytes.size; }
    std::size_t position() const { return m_position; }
    std::size_t remaining() const { return m_bytes.size - m_position; }

    std::uint8_t next() { return m_position < m_bytes.size ? m_bytes.data[m_position++] : 0; }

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

    std::uint32_t next16be()
    {
        const std::uint32_t high = next();
        return (high << 8) | next();
    }

    std::uint32_t next32be()
    {
        const std::uint32_t high = next16be();
        return (high << 16) | next16be();
    }

    void skip(std::uint64_t count) { seek(m_position + count); }

    void seek(std::uint64_t position)
    {
        m_position = position < m_bytes.size ? static_cast<std::size_t>(position) : m_bytes.size;
    }

private:
    ImageBytes m_bytes;
    std::size_t m_position = 0;
};
} // namespace priv
} // namespace qv
