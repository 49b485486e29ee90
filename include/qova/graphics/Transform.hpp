#pragma once

#include <qova/system/Vector2.hpp>

namespace qv
{
// A 2D affine transformation, stored as the 4 x 4 column-major matrix that
// OpenGL's fixed-function matrix stack loads, so it needs no conversion.
class Transform
{
public:
    // The identity.
    Transform();

    // The 3 x 3 matrix, in row order.
    Transform(float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21, float a22);

    // The 16 elements, ready for glLoadMatrixf.
    const float* getMatrix() const { return m_matrix; }

    // The inverse, or the identity when the transform cannot be inverted.
    Transform getInverse() const;

    Vector2f transformPoint(const Vector2f& point) const;

    // Replaces this transform by this x other: other is applied to points first.
    Transform& combine(const Transform& other);

    static const Transform Identity;

private:
    float m_matrix[16];
};

// left x right: right is applied to points first.
Transform operator*(const Transform& left, const Transform& right);
Transform& operator*=(Transform& left, const Transform& right);
Vector2f operator*(const Transform& left, const Vector2f& right);

bool operator==(const Transform& left, const Transform& right);
bool operator!=(const Transform& left, const Transform& right);
} // namespace qv
