#include <qova/graphics/View.hpp>

#include "graphics/Degrees.hpp"

#include <cmath>

namespace qv
{
View::View() = default;

View::View(const FloatRect& rectangle)
{
    reset(rectangle);
}

void View::setCenter(float x, float y)
{
    setCenter(Vector2f(x, y));
}

void View::setCenter(const Vector2f& center)
{
    m_center = center;
    markChanged();
}

void View::setSize(float width, float height)
{
    setSize(Vector2f(width, height));
}

void View::setSize(const Vector2f& size)
{
    m_size = size;
    markChanged();
}

void View::setRotation(float angle)
{
    m_rotation = priv::wrapDegrees(angle);
    markChanged();
}

void View::setViewport(const FloatRect& viewport)
{
    m_viewport = viewport;
}

void View::reset(const FloatRect& rectangle)
{
    m_center = Vector2f(rectangle.width * 0.5f + rectangle.left, rectangle.height * 0.5f + rectangle.top);
    m_size = Vector2f(rectangle.width, rectangle.height);
    m_rotation = 0.f;
    markChanged();
}

// Maps the world rectangle to OpenGL's normalised range: the center to (0, 0),
// the left and right edges to x = -1 and 1, the top edge to y = +1 and the
// bottom edge to y = -1, so world y grows downwards on screen. A view rotated
// by a positive angle shows the world turned the other way.
const Transform& View::getTransform() const
{
    if (!m_transformUpdated)
    {
        const float angle = m_rotation * 3.1415927f / 180.f;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        const float tx = m_center.x - (m_center.x * c + m_center.y * s);
        const float ty = m_center.x * s - m_center.y * c + m_center.y;
        // A view of width or height 0 shows nothing: its points all go to
        // the center, instead of dividing by zero.
        const float a = m_size.x != 0.f ? 2.f / m_size.x : 0.f;
        const float b = m_size.y != 0.f ? -2.f / m_size.y : 0.f;
        const float e = -(a * m_center.x);
        const float f = -(b * m_center.y);

        m_transform = Transform(a * c, a * s, a * tx + e, -(b * s), b * c, b * ty + f, 0.f, 0.f, 1.f);
        m_transformUpdated = true;
    }
    return m_transform;
}

const Transform& View::getInverseTransform() const
{
    if (!m_inverseTransformUpdated)
    {
        m_inverseTransform = getTransform().getInverse();
        m_inverseTransformUpdated = true;
    }
    return m_inverseTransform;
}

void View::markChanged()
{
    m_transformUpdated = false;
    m_inverseTransformUpdated = false;
}
} // namespace qv
