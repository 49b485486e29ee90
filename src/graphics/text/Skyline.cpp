#include "Skyline.hpp"

#include <algorithm>
#include <cstddef>

namespace qv::priv
{
Skyline::Skyline(std::uint32_t width, std::uint32_t height) : m_width(width), m_height(height)
{
    m_segments.push_back(Segment{0, 0, width});
}

bool Skyline::place(std::uint32_t width, std::uint32_t height, std::uint32_t& x, std::uint32_t& y)
{
    if (width == 0 || height == 0 || width > m_width || height > m_height)
        return false;
    std::size_t best = m_segments.size();
    std::uint32_t bestBottom = 0;
    for (std::size_t i = 0; i < m_segments.size() && m_segments[i].x + width <= m_width; ++i)
    {
        std::uint32_t top = 0;
        if (fits(i, width, height, top) && (best == m_segments.size() || top + height < bestBottom))
        {
            best = i;
            bestBottom = top + height;
        }
    }
    if (best == m_segments.size())
        return false;
    x = m_segments[best].x;
    y = bestBottom - height;
    take(best, width, bestBottom);
    return true;
}

// Whether the rectangle fits with its left at segment first's; y is then
// the lowest free row under all of its width.
bool Skyline::fits(std::size_t first, std::uint32_t width, std::uint32_t height, std::uint32_t& y) const
{
    const std::uint32_t left = m_segments[first].x;
    y = 0;
    for (std::size_t i = first; i < m_segments.size() && m_segments[i].x < left + width; ++i)
        y = std::max(y, m_segments[i].y);
    return y + height <= m_height;
}

// The segments under the rectangle give way to one at its bottom; equal
// neighbours merge, so the list stays as short as the skyline's steps.
void Skyline::take(std::size_t first, std::uint32_t width, std::uint32_t bottom)
{
    const std::uint32_t left = m_segments[first].x;
    const std::uint32_t right = left + width;
    std::size_t end = first;
    while (end < m_segments.size() && m_segments[end].x + m_segments[end].width <= right)
        ++end;
    if (end < m_segments.size() && m_segments[end].x < right)
    {
        m_segments[end].width -= right - m_segments[end].x;
        m_segments[end].x = right;
    }
    m_segments.erase(m_segments.begin() + std::ptrdiff_t(first), m_segments.begin() + std::ptrdiff_t(end));
    m_segments.insert(m_segments.begin() + std::ptrdiff_t(first), Segment{left, bottom, width});
    for (std::size_t i = 0; i + 1 < m_segments.size();)
    {
        if (m_segments[i].y == m_segments[i + 1].y)
        {
            m_segments[i].width += m_segments[i + 1].width;
            m_segments.erase(m_segments.begin() + std::ptrdiff_t(i) + 1);
        }
        else
            ++i;
    }
}
} // namespace qv::priv
