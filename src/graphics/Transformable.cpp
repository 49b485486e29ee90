/*
 * Keeps a position, origin, rotation and scale, and turns them into a matrix and its inverse only
 * on demand. Each change ends in markChanged(), which marks both cached matrices stale;
 * updateTransform() and getInverseTransform() rebuild one each and clear its flag. Because these
 * const methods write the caches, threads sharing one object need a lock.
 */
#include <qova/graphics/Transformable.hpp>

#include "graphics/Degrees.hpp"

#include <cmath>

namespace qv
{

Transformable::Transformable() = default;

Transformable::~Transformable() = default;

void Transformable::setPosition(float x, float y)
{
    setPosition(Vector2f(x, y));
}

void Transformable::setPosition(const Vector2f& position)
{
    m_position = position;
    markChanged();
}

void Transformable::setOrigin(float x, float y)
{
    setOrigin(Vector2f(x, y));
}

void Transformable::setOrigin(const Vector2f& origin)
{
    m_origin = origin;
    markChanged();
}

void Transformable::setRotation(float angle)
{
    m_rotation = priv::wrapDegrees(angle);
    markChanged();
}

void Transformable::setScale(float factorX, float factorY)
{
    setScale(Vector2f(factorX, factorY));
}

void Transformable::setScale(const Vector2f& factors)
{
    m_scale = factors;
    markChanged();
}

void Transformable::move(const Vector2f& offset)
{
    setPosition(m_position + offset);
}

void Transformable::rotate(float angle)
{
    // Going through setRotation() wraps the sum again and marks the matrices stale.
    setRotation(m_rotation + angle);
}

// A local point p goes to position + R(rotation) (scale * (p - origin)); a
// positive angle turns clockwise on a screen whose y axis points down.
void Transformable::updateTransform() const
{
    // Negated for the matrix below: at rotation 90 and scale 1, c is 0 and s is -1, so local (1,
    // 0) turns to (0, 1).
    const float angle = m_rotation * -3.1415927f / 180.f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float sxc = m_scale.x * c;
    const float syc = m_scale.y * c;
    const float sxs = m_scale.x * s;
    const float sys = m_scale.y * s;
    // Subtracting the scaled, rotated origin makes the origin itself land exactly on m_position.
    const float tx = m_position.x - (m_origin.x * sxc + m_origin.y * sys);
    const float ty = m_origin.x * sxs - m_origin.y * syc + m_position.y;

    m_transform = Transform(sxc, sys, tx, -sxs, syc, ty, 0.f, 0.f, 1.f);
    m_transformNeedUpdate = false;
}

const Transform& Transformable::getInverseTransform() const
{
    if (m_inverseTransformNeedUpdate)
    {
        // Uses getTransform() because m_transform may be stale after a setter.
        m_inverseTransform = getTransform().getInverse();
        m_inverseTransformNeedUpdate = false;
    }
    return m_inverseTransform;
}

void Transformable::markChanged()
{
    m_transformNeedUpdate = true;
    m_inverseTransformNeedUpdate = true;
}
} // namespace qv
