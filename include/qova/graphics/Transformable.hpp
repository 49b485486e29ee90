#pragma once

#include <qova/graphics/Transform.hpp>
#include <qova/system/Vector2.hpp>

namespace qv
{
// An origin, a position, a rotation (degrees, clockwise on a y-down screen)
// and a scale, with the transform they make. The transform and its inverse
// are recomputed lazily, once after any number of changes.
class Transformable
{
public:
    Transformable();
    virtual ~Transformable();

    void setPosition(float x, float y);
    void setPosition(const Vector2f& position);
    void setOrigin(float x, float y);
    void setOrigin(const Vector2f& origin);
    // Stored in [0, 360].
    void setRotation(float angle);
    void setScale(float factorX, float factorY);
    void setScale(const Vector2f& factors);

    void move(const Vector2f& offset);
    void rotate(float angle);

    const Vector2f& getPosition() const { return m_position; }
    const Vector2f& getOrigin() const { return m_origin; }
    float getRotation() const { return m_rotation; }
    const Vector2f& getScale() const { return m_scale; }

    // Recomputed only after a setter ran; a draw reads it every time.
    const Transform& getTransform() const
    {
        if (m_transformNeedUpdate)
            updateTransform();
        return m_transform;
    }

    const Transform& getInverseTransform() const;

private:
    void markChanged();
    void updateTransform() const;

    Vector2f m_origin;
    Vector2f m_position;
    float m_rotation = 0.f;
    Vector2f m_scale{1.f, 1.f};
    mutable Transform m_transform;
    mutable bool m_transformNeedUpdate = true;
    mutable Transform m_inverseTransform;
    mutable bool m_inverseTransformNeedUpdate = true;
};
} // namespace qv
