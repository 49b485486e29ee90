#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/Transform.hpp>
#include <qova/system/Vector2.hpp>

namespace qv
{
/// An origin, a position, a rotation (degrees, clockwise on a y-down screen)
/// and a scale, with the transform they make. The transform and its inverse
/// are recomputed lazily, once after any number of changes.
class QOVA_GRAPHICS_API Transformable
{
public:
    /// Origin and position (0, 0), no rotation, scale (1, 1).
    Transformable();
    virtual ~Transformable();

    /// @{
    /// Where the origin is placed.
    void setPosition(float x, float y);
    void setPosition(const Vector2f& position);
    /// @}
    /// @{
    /// The local point that is positioned, and that rotation and scale turn about.
    void setOrigin(float x, float y);
    void setOrigin(const Vector2f& origin);
    /// @}
    /// The rotation in degrees. Stored in [0, 360].
    void setRotation(float angle);
    /// @{
    /// The scale factors along x and y.
    void setScale(float factorX, float factorY);
    void setScale(const Vector2f& factors);
    /// @}

    /// Adds offset to the position.
    void move(const Vector2f& offset);
    /// Adds angle degrees to the rotation.
    void rotate(float angle);

    /// The position.
    const Vector2f& getPosition() const { return m_position; }
    /// The origin.
    const Vector2f& getOrigin() const { return m_origin; }
    /// The rotation in degrees, in [0, 360].
    float getRotation() const { return m_rotation; }
    /// The scale factors.
    const Vector2f& getScale() const { return m_scale; }

    /// The transform from local to world coordinates.
    /// Recomputed only after a setter ran; a draw reads it every time.
    const Transform& getTransform() const
    {
        if (m_transformNeedUpdate)
            updateTransform();
        return m_transform;
    }

    /// The inverse of getTransform().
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
