#pragma once

#include <qova/graphics/Color.hpp>
#include <qova/system/Vector2.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qv
{
// A picture in memory: 8-bit RGBA pixels, rows top to bottom, packed.
class Image
{
public:
    Image();
    ~Image();

    // Every pixel set to color. A zero dimension gives an empty image.
    void create(std::uint32_t width, std::uint32_t height, const Color& color = Color(0, 0, 0));
    // Copies width x height x 4 bytes; null pixels give an empty image.
    void create(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels);

    bool loadFromFile(const std::string& path);

    Vector2u getSize() const { return m_size; }

    // The first byte of the pixels, or null (with a line on err()) when empty.
    const std::uint8_t* getPixels() const;

private:
    bool allocate(std::uint32_t width, std::uint32_t height);

    Vector2u m_size;
    std::vector<std::uint8_t> m_pixels;
};
} // namespace qv
