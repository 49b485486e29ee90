#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/Rect.hpp>
#include <qova/graphics/Transform.hpp>
#include <qova/system/Vector2.hpp>

namespace qv
{
/// The 2D camera of a render target: the world rectangle shown (center and
/// size), its rotation in degrees, and the part of the target it is shown in
/// (the viewport, in fractions of the target's size). Its transform is the
/// projection, computed lazily.
class QOVA_GRAPHICS_API View
{
public:
    /// Shows the world rectangle (0, 0, 1000, 1000) over the whole target.
    View();
    /// Shows the world rectangle over the whole target.
    explicit View(const FloatRect& rectangle);

    /// @{
    /// The world point shown at the viewport's centre.
    void setCenter(float x, float y);
    void setCenter(const Vector2f& center);
    /// @}
    /// @{
    /// The size of the world rectangle shown.
    void setSize(float width, float height);
    void setSize(const Vector2f& size);
    /// @}
    /// The rotation in degrees. Stored in [0, 360].
    void setRotation(float angle);
    /// The part of the target shown into, in fractions of its size.
    void setViewport(const FloatRect& viewport);

    /// Shows exactly that world rectangle, unrotated; the viewport stays.
    void reset(const FloatRect& rectangle);

    /// The world point shown at the viewport's centre.
    const Vector2f& getCenter() const { return m_center; }
    /// The size of the world rectangle shown.
    const Vector2f& getSize() const { return m_size; }
    /// The rotation in degrees, in [0, 360].
    float getRotation() const { return m_rotation; }
    /// The viewport, in fractions of the target's size.
    const FloatRect& getViewport() const { return m_viewport; }

    /// The projection from world coordinates to OpenGL's -1 to 1 range.
    const Transform& getTransform() const;
    /// The inverse of getTransform().
    const Transform& getInverseTransform() const;

private:
    void markChanged();

    Vector2f m_center{500.f, 500.f};
    Vector2f m_size{1000.f, 1000.f};
    float m_rotation = 0.f;
    FloatRect m_viewport{0.f, 0.f, 1.f, 1.f};
    mutable Transform m_transform;
    mutable Transform m_inverseTransform;
    mutable bool m_transformUpdated = false;
    mutable bool m_inverseTransformUpdated = false;
};
} // namespace qv
