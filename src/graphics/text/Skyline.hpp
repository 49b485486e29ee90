#pragma once

#include <cstdint>
#include <vector>

namespace qv::priv
{
/// Bottom-left skyline packing of rectangles into an area, one at a time:
/// the lower edge of what is placed is kept as segments across the width,
/// and each rectangle goes where its bottom ends highest (then leftmost),
/// so that rows of different heights leave little unused room below them.
/// y grows downwards, as in a texture page.
class Skyline
{
public:
    Skyline(std::uint32_t width, std::uint32_t height);

    /// Finds room for a width x height rectangle and takes it; false (and
    /// nothing taken) when there is none.
    bool place(std::uint32_t width, std::uint32_t height, std::uint32_t& x, std::uint32_t& y);

private:
    // A stretch of the width, from x, whose free room starts at y.
    struct Segment
    {
        std::uint32_t x, y, width;
    };

    bool fits(std::size_t first, std::uint32_t width, std::uint32_t height, std::uint32_t& y) const;
    void take(std::size_t first, std::uint32_t width, std::uint32_t bottom);

    std::uint32_t m_width, m_height;
    std::vector<Segment> m_segments; // across the whole width, left to right
};
} // namespace qv::priv
