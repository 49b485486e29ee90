#pragma once

#include <qova/Config.hpp>
#include <qova/graphics/Rect.hpp>
#include <qova/system/Vector2.hpp>

namespace qv
{
/// A 2D affine transformation, stored as the 4 x 4 column-major matrix that
/// OpenGL's fixed-function matrix stack loads, so it needs no conversion.
class QOVA_GRAPHICS_API Transform
{
public:
    /// The identity.
    Transform() : m_matrix{1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f} {}

    /// The 3 x 3 matrix, in row order. The nine values go where OpenGL reads a
    /// 2D transform in a 4 x 4 matrix; the z row and column keep the identity's.
    Transform(float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21, float a22)
        : m_matrix{a00, a10, 0.f, a20, a01, a11, 0.f, a21, 0.f, 0.f, 1.f, 0.f, a02, a12, 0.f, a22}
    {
    }

    /// The 16 elements, ready for glLoadMatrixf.
    const float* getMatrix() const { return m_matrix; }

    /// The inverse, or the identity when the transform cannot be inverted.
    Transform getInverse() const;

    /// The point moved by the transform.
    Vector2f transformPoint(const Vector2f& point) const;

    /// The smallest axis-aligned rectangle that holds the rectangle's four
    /// corners moved by the transform.
    FloatRect transformRect(const FloatRect& rectangle) const;

    /// Replaces this transform by this x other: other is applied to points first.
    Transform& combine(const Transform& other);

    /// @{
    /// Combines this transform with a translation by (x, y) or offset,
    /// applied to points before what this transform already does, and returns
    /// it for chaining: t.translate(10, 0).rotate(90).
    Transform& translate(float x, float y);
    Transform& translate(const Vector2f& offset) { return translate(offset.x, offset.y); }
    /// @}

    /// @{
    /// Combines this transform with a rotation by angle degrees about the
    /// origin or about a center, applied to points first, and returns it.
    /// A positive angle turns clockwise on a screen whose y axis points down.
    Transform& rotate(float angle);
    Transform& rotate(float angle, float centerX, float centerY);
    Transform& rotate(float angle, const Vector2f& center) { return rotate(angle, center.x, center.y); }
    /// @}

    /// @{
    /// Combines this transform with a scaling by the factors, about the origin
    /// or about a center, applied to points first, and returns it.
    Transform& scale(float scaleX, float scaleY);
    Transform& scale(float scaleX, float scaleY, float centerX, float centerY);
    Transform& scale(const Vector2f& factors) { return scale(factors.x, factors.y); }
    Transform& scale(const Vector2f& factors, const Vector2f& center)
    {
        return scale(factors.x, factors.y, center.x, center.y);
    }
    /// @}

    /// The identity.
    static const Transform Identity;

private:
    float m_matrix[16];
};

// Defined here because a sprite draw runs both once per vertex or per draw.
inline Vector2f Transform::transformPoint(const Vector2f& point) const
{
    return Vector2f((m_matrix[0] * point.x + m_matrix[4] * point.y) + m_matrix[12],
                    (m_matrix[1] * point.x + m_matrix[5] * point.y) + m_matrix[13]);
}

inline Transform& Transform::combine(const Transform& other)
{
    // Element (row, column) of the 3 x 3 form sits at 4 x column + row, with
    // the third row and column of the 3 x 3 form at index 3.
    constexpr int slot[3] = {0, 1, 3};
    const float* a = m_matrix;
    const float* b = other.m_matrix;
    float r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[4 * slot[0] + slot[i]] * b[4 * slot[j] + slot[0]] +
                      a[4 * slot[1] + slot[i]] * b[4 * slot[j] + slot[1]] +
                      a[4 * slot[2] + slot[i]] * b[4 * slot[j] + slot[2]];

    *this = Transform(r[0][0], r[0][1], r[0][2], r[1][0], r[1][1], r[1][2], r[2][0], r[2][1], r[2][2]);
    return *this;
}

/// left.combine(right).
inline Transform& operator*=(Transform& left, const Transform& right)
{
    return left.combine(right);
}

/// left x right: right is applied to points first.
QOVA_GRAPHICS_API Transform operator*(const Transform& left, const Transform& right);
/// left.transformPoint(right).
QOVA_GRAPHICS_API Vector2f operator*(const Transform& left, const Vector2f& right);

/// @{
/// Transforms are equal when their nine 3 x 3 elements are.
// Inline: a sprite draw asks whether the caller's transform is the identity.
inline bool operator==(const Transform& left, const Transform& right)
{
    const float* a = left.getMatrix();
    const float* b = right.getMatrix();
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

inline bool operator!=(const Transform& left, const Transform& right)
{
    return !(left == right);
}
/// @}
} // namespace qv
